// The task-lists panel beside the rail: greeting, smart lists, the user's lists and tags with
// their counts, and the day's date with the sync status.

import { motion, useReducedMotion } from 'framer-motion';
import { Archive, CalendarDays, CalendarRange, Ellipsis, Funnel, Inbox, Moon, Plus, Sun, Sparkle, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { lunarDateLabel } from '../../domain/lunar';
import { formatDate, useI18n } from '../../i18n';
import { TAG_CHIP_FALLBACK } from '../workspace/colors';
import { spring } from '../overlays/SheetDialog';
import type { SidebarEditing } from './SidebarEditing';
import type { Greeting } from './greeting';
import type { TagItem } from './sidebarModel';
import { normalizeHex } from '../../theme/colors';
import { bareTagName } from '../../domain/taskRules';

export interface SmartEntry {
  id: string;
  label: string;
  icon: LucideIcon;
  count: number;
}

export const smartIcons = { today: CalendarDays, next7: CalendarRange, inbox: Inbox, filter: Funnel, abandoned: Archive, smart: Sparkle } as const;

export interface ListsPanelProps {
  greeting: Greeting;
  isDark: boolean;
  onToggleTheme: () => void;
  onOpenProfile: () => void;
  smartEntries: readonly SmartEntry[];
  lists: readonly { id: string; name: string; color: string; count: number }[];
  tags: readonly TagItem[];
  activeListId: string;
  listsActive: boolean;
  onSelectList: (id: string) => void;
  editing: SidebarEditing;
  now: Date;
  syncLabel: string;
}

function Entry({
  active,
  label,
  count,
  lead,
  onSelect,
  manageLabel,
  extra,
}: {
  active: boolean;
  label: string;
  count: number;
  lead: ReactNode;
  onSelect: () => void;
  manageLabel?: string;
  extra?: { onManage: (event: React.MouseEvent<HTMLElement>) => void };
}) {
  return (
    <div className={`group relative flex h-9 items-center rounded-(--radius-control) ${active ? 'bg-(--accent-soft) text-(--accent)' : 'text-(--text-primary) hover:bg-(--surface-hover)'}`}>
      <button type="button" aria-current={active ? 'page' : undefined} onClick={onSelect} className="flex h-full min-w-0 flex-1 items-center gap-2.5 px-2.5 text-left text-sm">
        {lead}
        <span className="min-w-0 flex-1 truncate" title={label}>{label}</span>
        <span className={`font-mono-num text-xs text-(--text-muted) ${extra ? 'group-hover:opacity-0 group-focus-within:opacity-0' : ''}`}>{count}</span>
      </button>
      {extra && manageLabel ? (
        <button
          type="button"
          aria-label={manageLabel}
          onClick={extra.onManage}
          className="absolute right-1 flex h-7 w-7 items-center justify-center rounded-full text-(--text-secondary) opacity-0 hover:bg-(--surface-subtle) focus:opacity-100 group-hover:opacity-100 group-focus-within:opacity-100"
        >
          <Ellipsis size={15} aria-hidden="true" />
        </button>
      ) : null}
    </div>
  );
}

function Group({ title, addLabel, onAdd, children }: { title: string; addLabel?: string; onAdd?: () => void; children: ReactNode }) {
  return (
    <section className="mt-4" aria-label={title}>
      <div className="mb-1 flex h-7 items-center justify-between px-2.5">
        <h2 className="text-xs font-semibold tracking-wide text-(--text-muted)">{title}</h2>
        {onAdd && addLabel ? (
          <button type="button" aria-label={addLabel} title={addLabel} onClick={onAdd} className="flex h-6 w-6 items-center justify-center rounded-full text-(--text-secondary) hover:bg-(--surface-hover)">
            <Plus size={14} aria-hidden="true" />
          </button>
        ) : null}
      </div>
      {children}
    </section>
  );
}

const Dot = ({ color }: { color: string }) => <span className="h-2.5 w-2.5 shrink-0 rounded-full" style={{ backgroundColor: color }} aria-hidden="true" />;

export function ListsPanel(props: ListsPanelProps) {
  const { t } = useI18n();
  const reduced = useReducedMotion() ?? false;
  const { editing, activeListId, listsActive } = props;
  const lists = editing.liveOrder('project', props.lists);
  const tags = editing.liveOrder('tag', props.tags);
  const draggedStyle = 'opacity-40 scale-[0.98] rounded-(--radius-control) bg-(--accent-soft) ring-1 ring-(--accent-muted)';
  return (
    <nav aria-label={t('app.nav.taskLists')} className="flex h-full w-[204px] shrink-0 flex-col border-r border-(--border-hairline) bg-(--sidebar) lg:w-[264px]">
      <div className="flex items-start gap-2 px-4 pt-5 pb-1">
        <button type="button" onClick={props.onOpenProfile} className="min-w-0 flex-1 text-left" aria-label={t('app.profile.editDisplayName')}>
          <span className="line-clamp-2 block text-base leading-snug font-semibold text-(--text-primary)">{props.greeting.headline}</span>
          <span className="mt-1 line-clamp-2 block text-xs text-(--text-secondary)">{props.greeting.subtitle}</span>
        </button>
        <button
          type="button"
          onClick={props.onToggleTheme}
          aria-label={t(props.isDark ? 'app.theme.toLight' : 'app.theme.toDark')}
          title={t(props.isDark ? 'app.theme.toLight' : 'app.theme.toDark')}
          className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full text-(--text-secondary) hover:bg-(--surface-hover)"
        >
          {props.isDark ? <Sun size={16} aria-hidden="true" /> : <Moon size={16} aria-hidden="true" />}
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-2 pb-3">
        <Group title={t('app.lists.smart')}>
          {props.smartEntries.map((entry) => (
            <Entry
              key={entry.id}
              active={listsActive && activeListId === entry.id}
              label={entry.label}
              count={entry.count}
              lead={<entry.icon size={16} aria-hidden="true" className="shrink-0" />}
              onSelect={() => props.onSelectList(entry.id)}
            />
          ))}
        </Group>
        <Group title={t('app.lists.my')} addLabel={t('app.lists.add')} onAdd={() => editing.openListEditor()}>
          <ul>
            {lists.map((list) => (
              <motion.li
                key={list.id}
                layout={reduced ? false : 'position'}
                transition={spring}
                className={editing.isDragged('project', list.id) ? draggedStyle : ''}
              >
                <div onContextMenu={editing.onContextMenu('project', list.id)} {...editing.dragHandlers('project', list.id)}>
                <Entry
                  active={listsActive && activeListId === list.id}
                  label={list.name}
                  count={list.count}
                  lead={<Dot color={list.color} />}
                  onSelect={() => props.onSelectList(list.id)}
                  manageLabel={t('app.lists.manage', { name: list.name })}
                  extra={{ onManage: editing.onManage('project', list.id) }}
                />
                </div>
              </motion.li>
            ))}
          </ul>
        </Group>
        <Group title={t('app.tags.title')} addLabel={t('app.tags.add')} onAdd={() => editing.openTagEditor()}>
          <ul>
            {tags.map((tag) => {
              const name = bareTagName(tag.label);
              return (
                <motion.li
                  key={tag.id}
                  layout={reduced ? false : 'position'}
                  transition={spring}
                  className={editing.isDragged('tag', tag.id) ? draggedStyle : ''}
                >
                  <div onContextMenu={editing.onContextMenu('tag', tag.id)} {...editing.dragHandlers('tag', tag.id)}>
                  <Entry
                    active={listsActive && activeListId === `tag:${tag.label}`}
                    label={name}
                    count={tag.count}
                    lead={<Dot color={normalizeHex(tag.color, TAG_CHIP_FALLBACK)} />}
                    onSelect={() => props.onSelectList(`tag:${tag.label}`)}
                    manageLabel={t('app.tags.manage', { name })}
                    extra={{ onManage: editing.onManage('tag', tag.id) }}
                  />
                  </div>
                </motion.li>
              );
            })}
          </ul>
        </Group>
      </div>
      <footer data-testid="lists-footer" className="border-t border-(--border-hairline) px-4 py-3 text-xs text-(--text-secondary)">
        <p className="font-medium text-(--text-primary)">{formatDate(props.now, { month: 'long', day: 'numeric', weekday: 'short' })}</p>
        <p className="mt-0.5 break-words">
          {lunarDateLabel(props.now)} · <span data-testid="sync-status">{props.syncLabel}</span>
        </p>
      </footer>
    </nav>
  );
}
