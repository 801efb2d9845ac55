// The narrow layout's tab bar and "more" page.

import { ChevronRight, Ellipsis, Moon, Sun } from 'lucide-react';
import { useI18n } from '../../i18n';
import { Avatar } from '../../settings/Avatar';
import { navIcons } from './navIcons';
import { navItems, type RouteId } from './routes';
import type { Greeting } from './greeting';

const labelOf = (id: RouteId) => navItems.find((item) => item.id === id) ?? navItems[0]!;

export function TabBar({ pinned, route, moreOpen, onNavigate, onMore }: { pinned: readonly RouteId[]; route: RouteId; moreOpen: boolean; onNavigate: (id: RouteId) => void; onMore: () => void }) {
  const { t } = useI18n();
  const moreCurrent = moreOpen || !pinned.includes(route);
  const tab = 'flex h-full min-w-0 flex-1 flex-col items-center justify-center gap-0.5 text-[11px]';
  return (
    <nav aria-label={t('app.nav.mobile')} className="flex h-14 shrink-0 border-t border-(--border-hairline) bg-(--surface) pb-[env(safe-area-inset-bottom)]">
      {pinned.map((id) => {
        const Icon = navIcons[id];
        const current = route === id && !moreOpen;
        return (
          <button key={id} type="button" aria-current={current ? 'page' : undefined} onClick={() => onNavigate(id)} className={`${tab} ${current ? 'text-(--accent)' : 'text-(--text-secondary)'}`}>
            <Icon size={20} aria-hidden="true" />
            <span className="truncate">{t(labelOf(id).shortLabel)}</span>
          </button>
        );
      })}
      <button type="button" aria-current={moreCurrent ? 'page' : undefined} onClick={onMore} className={`${tab} ${moreCurrent ? 'text-(--accent)' : 'text-(--text-secondary)'}`}>
        <Ellipsis size={20} aria-hidden="true" />
        <span>{t('app.nav.more')}</span>
      </button>
    </nav>
  );
}

export interface MorePageProps {
  avatarUrl: string;
  avatarCustom: boolean;
  greeting: Greeting;
  isDark: boolean;
  onToggleTheme: () => void;
  lists: readonly { id: string; name: string; color: string; count: number }[];
  onSelectList: (id: string) => void;
  unpinned: readonly RouteId[];
  onNavigate: (id: RouteId) => void;
  syncLabel: string;
}

export function MorePage(props: MorePageProps) {
  const { t } = useI18n();
  const row = 'flex h-12 w-full items-center gap-3 px-4 text-left text-sm text-(--text-primary) hover:bg-(--surface-hover)';
  return (
    <div className="flex flex-col gap-4 p-4">
      <button type="button" onClick={() => props.onNavigate('settings')} className="flex items-center gap-3 rounded-(--radius-card) bg-(--surface) p-4 text-left shadow-[var(--card-shadow)]">
        <Avatar url={props.avatarUrl} custom={props.avatarCustom} size={48} />
        <span className="min-w-0">
          <span className="block truncate text-base font-semibold">{props.greeting.headline}</span>
          <span className="block truncate text-xs text-(--text-secondary)">{props.greeting.subtitle}</span>
        </span>
      </button>
      <div className="overflow-hidden rounded-(--radius-card) bg-(--surface) shadow-[var(--card-shadow)]">
        <button type="button" onClick={props.onToggleTheme} className={row}>
          {props.isDark ? <Moon size={18} aria-hidden="true" /> : <Sun size={18} aria-hidden="true" />}
          <span className="flex-1">{t(props.isDark ? 'app.theme.dark' : 'app.theme.light')}</span>
        </button>
      </div>
      {props.lists.length > 0 ? (
        <section aria-label={t('app.lists.custom')} className="overflow-hidden rounded-(--radius-card) bg-(--surface) shadow-[var(--card-shadow)]">
          <h2 className="px-4 pt-3 pb-1 text-xs font-semibold text-(--text-muted)">{t('app.lists.custom')}</h2>
          {props.lists.map((list) => (
            <button key={list.id} type="button" onClick={() => props.onSelectList(list.id)} className={row}>
              <span className="h-2.5 w-2.5 rounded-full" style={{ backgroundColor: list.color }} aria-hidden="true" />
              <span className="min-w-0 flex-1 truncate">{list.name}</span>
              <span className="font-mono-num text-xs text-(--text-muted)">{list.count}</span>
            </button>
          ))}
        </section>
      ) : null}
      <div className="overflow-hidden rounded-(--radius-card) bg-(--surface) shadow-[var(--card-shadow)]">
        {props.unpinned.map((id) => {
          const Icon = navIcons[id];
          return (
            <button key={id} type="button" onClick={() => props.onNavigate(id)} className={row}>
              <Icon size={18} aria-hidden="true" />
              <span className="flex-1">{t(labelOf(id).label)}</span>
              {id === 'settings' ? <span className="text-xs text-(--text-muted)">{props.syncLabel}</span> : null}
              <ChevronRight size={16} className="text-(--text-muted)" aria-hidden="true" />
            </button>
          );
        })}
      </div>
    </div>
  );
}
