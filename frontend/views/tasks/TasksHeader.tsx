// The tasks page's header: the title with the open count, the tag's action menu, and the
// search field (a toggle and a field under the header in the narrow layout).

import { Menu as MenuIcon, MoreHorizontal, Search, X } from 'lucide-react';
import { useRef, type Dispatch } from 'react';
import { useI18n } from '../../i18n';
import { Menu } from '../common/Menu';
import type { TagItem } from '../common/tagSuggestions';
import type { TasksViewAction, TasksViewState } from './tasksPageState';

export interface TasksHeaderProps {
  title: string;
  subtitle: string;
  openCount: number;
  isMobile: boolean;
  ui: TasksViewState;
  dispatch: Dispatch<TasksViewAction>;
  activeTagItem?: TagItem;
  onEditTag?(id: string): void;
  onDeleteTag?(id: string): void;
  onOpenMenu?(): void;
}

function TagActions({ tag, open, dispatch, onEditTag, onDeleteTag }: { tag: TagItem; open: boolean; dispatch: Dispatch<TasksViewAction>; onEditTag?(id: string): void; onDeleteTag?(id: string): void }) {
  const { t } = useI18n();
  const close = (): void => dispatch({ type: 'tagMenu', open: false });
  const item = 'w-full rounded-lg px-2 py-1.5 text-left text-sm hover:bg-[var(--surface-hover)]';
  return (
    <div className="relative">
      <button
        type="button"
        aria-label={t('tasks.tagActions')}
        aria-expanded={open}
        onClick={() => dispatch({ type: 'tagMenu', open: !open })}
        className="rounded-lg p-1.5 hover:bg-[var(--surface-hover)]"
      >
        <MoreHorizontal aria-hidden="true" size={18} />
      </button>
      {open ? (
        <>
          <div className="fixed inset-0 z-20" aria-hidden="true" onClick={close} />
          <Menu label={t('tasks.tagActions')} onClose={close} className="absolute right-0 z-30 mt-1 w-40 rounded-xl border border-[var(--border-hairline)] bg-[var(--surface)] p-1 shadow-lg">
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                close();
                onEditTag?.(tag.id);
              }}
              className={item}
            >
              {t('tasks.editTag')}
            </button>
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                close();
                onDeleteTag?.(tag.id);
              }}
              className={`${item} text-[var(--priority-high)]`}
            >
              {t('tasks.deleteTag')}
            </button>
          </Menu>
        </>
      ) : null}
    </div>
  );
}

export function TasksHeader({ title, subtitle, openCount, isMobile, ui, dispatch, activeTagItem, onEditTag, onDeleteTag, onOpenMenu }: TasksHeaderProps) {
  const { t } = useI18n();
  const searchInput = useRef<HTMLInputElement>(null);
  const searchField = (className: string) => (
    <input
      ref={searchInput}
      type="search"
      value={ui.search}
      onChange={(event) => dispatch({ type: 'search', text: event.target.value })}
      aria-label={t('tasks.searchPlaceholder')}
      placeholder={t('tasks.searchPlaceholder')}
      className={className}
    />
  );
  return (
    <>
      <header className="flex items-start gap-3">
        {isMobile ? (
          <button type="button" aria-label={t('tasks.openNavigation')} onClick={onOpenMenu} className="mt-1 rounded-lg p-1.5 hover:bg-[var(--surface-hover)]">
            <MenuIcon aria-hidden="true" size={20} />
          </button>
        ) : null}
        <div className="min-w-0 flex-1">
          <h1 className="flex items-baseline gap-2 text-2xl font-semibold text-[var(--text-primary)]">
            <span className="truncate" title={title}>{title}</span>
            <span className="text-base font-normal text-[var(--text-muted)]">{openCount}</span>
          </h1>
          {subtitle && !isMobile ? <p className="mt-0.5 text-sm text-[var(--text-muted)]">{subtitle}</p> : null}
        </div>
        {activeTagItem && (onEditTag || onDeleteTag) ? (
          <TagActions tag={activeTagItem} open={ui.tagMenuOpen} dispatch={dispatch} onEditTag={onEditTag} onDeleteTag={onDeleteTag} />
        ) : null}
        {isMobile ? (
          <button
            type="button"
            aria-label={t(ui.searchOpen ? 'tasks.closeSearch' : 'tasks.search')}
            onClick={() => {
              dispatch({ type: 'toggleSearch' });
              requestAnimationFrame(() => searchInput.current?.focus());
            }}
            className="mt-1 rounded-lg p-1.5 hover:bg-[var(--surface-hover)]"
          >
            {ui.searchOpen ? <X aria-hidden="true" size={20} /> : <Search aria-hidden="true" size={20} />}
          </button>
        ) : (
          <label className="relative mt-1 flex w-56 items-center">
            <Search aria-hidden="true" size={15} className="pointer-events-none absolute left-2.5 text-[var(--text-muted)]" />
            {searchField(
              'h-9 w-full rounded-xl bg-[var(--surface-inset)] pr-3 pl-8 text-sm text-[var(--text-primary)] outline-none placeholder:text-[var(--text-muted)]',
            )}
          </label>
        )}
      </header>
      {isMobile && ui.searchOpen ? searchField('mt-3 h-10 w-full rounded-xl bg-[var(--surface-inset)] px-3 text-sm outline-none') : null}
    </>
  );
}
