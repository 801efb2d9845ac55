// The 62 px rail: avatar, one button per page in the user's order, the lists-panel toggle.

import { PanelLeftClose, PanelLeftOpen } from 'lucide-react';
import { useI18n } from '../../i18n';
import { Avatar } from '../../settings/Avatar';
import { navIcons } from './navIcons';
import { navItems, type RouteId } from './routes';

export interface RailProps {
  order: readonly RouteId[];
  route: RouteId;
  avatarUrl: string;
  avatarCustom: boolean;
  profileOpen: boolean;
  onToggleProfile: () => void;
  onNavigate: (route: RouteId) => void;
  focusRunning: boolean;
  showPanelToggle: boolean;
  panelOpen: boolean;
  onTogglePanel: () => void;
}

export function Rail(props: RailProps) {
  const { t } = useI18n();
  return (
    <aside className="flex h-full w-[62px] shrink-0 flex-col items-center border-r border-(--border-hairline) bg-(--sidebar) py-3">
      <button
        type="button"
        aria-label={t('app.profile.open')}
        aria-expanded={props.profileOpen}
        onClick={props.onToggleProfile}
        className="mb-3 rounded-full focus-visible:outline-2"
        data-profile-anchor
      >
        <Avatar url={props.avatarUrl} custom={props.avatarCustom} size={40} />
      </button>
      <nav aria-label={t('app.nav.main')} className="flex flex-col items-center gap-1.5">
        {props.order.map((id) => {
          const item = navItems.find((entry) => entry.id === id);
          if (!item) return null;
          const Icon = navIcons[id];
          const current = props.route === id;
          return (
            <button
              key={id}
              type="button"
              aria-label={t(item.label)}
              title={t(item.label)}
              aria-current={current ? 'page' : undefined}
              onClick={() => props.onNavigate(id)}
              className={`relative flex h-11 w-11 items-center justify-center rounded-(--radius-card) ${current ? 'bg-(--accent-soft) text-(--accent)' : 'text-(--text-secondary) hover:bg-(--surface-hover) hover:text-(--text-primary)'}`}
            >
              <Icon size={20} aria-hidden="true" />
              {id === 'focus' && props.focusRunning ? (
                <span className="absolute top-2 right-2 h-[7px] w-[7px] rounded-full bg-[#2DBE60]" data-testid="focus-running" aria-hidden="true" />
              ) : null}
            </button>
          );
        })}
      </nav>
      <div className="flex-1" />
      {props.showPanelToggle ? (
        <button
          type="button"
          aria-label={t(props.panelOpen ? 'app.sidebar.collapse' : 'app.sidebar.expand')}
          title={t(props.panelOpen ? 'app.sidebar.collapse' : 'app.sidebar.expand')}
          aria-expanded={props.panelOpen}
          onClick={props.onTogglePanel}
          className="flex h-11 w-11 items-center justify-center rounded-(--radius-card) text-(--text-secondary) hover:bg-(--surface-hover)"
        >
          {props.panelOpen ? <PanelLeftClose size={19} aria-hidden="true" /> : <PanelLeftOpen size={19} aria-hidden="true" />}
        </button>
      ) : null}
    </aside>
  );
}
