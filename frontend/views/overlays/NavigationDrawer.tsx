// The narrow layout's navigation drawer: smart lists, tags and lists with their counts.

import { AnimatePresence, motion, useReducedMotion } from 'framer-motion';
import { Plus, Settings2, type LucideIcon } from 'lucide-react';
import { useI18n } from '../../i18n';
import { Avatar } from '../../settings/Avatar';
import { TAG_CHIP_FALLBACK } from '../workspace/colors';
import { useBackdropDismiss } from './useBackdropDismiss';
import { normalizeHex } from '../../theme/colors';
import { bareTagName } from '../../domain/taskRules';

export interface DrawerSmartItem {
  id: string;
  label: string;
  icon: LucideIcon;
  count: number;
}

export interface NavigationDrawerProps {
  open: boolean;
  onClose: () => void;
  userName: string;
  avatarUrl: string;
  avatarCustom: boolean;
  onOpenSettings: () => void;
  smartItems: readonly DrawerSmartItem[];
  tags: readonly { id: string; label: string; color: string | null; count: number }[];
  projects: readonly { id: string; name: string; color: string; count: number }[];
  abandonedCount: number;
  activeList: string;
  activeTagLabel: string | null;
  onSelectList: (id: string) => void;
  onAddTag: () => void;
  onAddProject: () => void;
}

function Row({ active, onClick, children }: { active: boolean; onClick: () => void; children: React.ReactNode }) {
  return (
    <button
      type="button"
      aria-current={active ? 'true' : undefined}
      onClick={onClick}
      className={`flex h-10 w-full items-center gap-3 rounded-(--radius-control) px-3 text-left text-sm ${active ? 'bg-(--accent-soft) text-(--accent)' : 'text-(--text-primary) hover:bg-(--surface-hover)'}`}
    >
      {children}
    </button>
  );
}

const Count = ({ value }: { value: number }) => <span className="ml-auto text-xs text-(--text-muted) font-mono-num">{value}</span>;
const Divider = () => <hr className="my-2 border-(--border-hairline)" />;

export function NavigationDrawer(props: NavigationDrawerProps) {
  const { t } = useI18n();
  const reduced = useReducedMotion() ?? false;
  const { open, onClose } = props;
  const backdrop = useBackdropDismiss(open, onClose);
  const choose = (id: string): void => {
    props.onSelectList(id);
    onClose();
  };
  const listActive = (id: string): boolean => props.activeList === id && !props.activeTagLabel;
  return (
    <div className={`fixed inset-0 z-40 ${open ? '' : 'pointer-events-none'}`} aria-hidden={!open} inert={!open}>
      <AnimatePresence>
        {open ? (
          <motion.div
            key="backdrop"
            className="absolute inset-0 bg-[color-mix(in_srgb,var(--text-primary)_40%,transparent)] backdrop-blur-[1px]"
            initial={{ opacity: 0 }}
            animate={{ opacity: 1 }}
            exit={{ opacity: 0 }}
            transition={{ duration: reduced ? 0 : 0.2 }}
            {...backdrop}
          />
        ) : null}
      </AnimatePresence>
      <motion.div
        role="dialog"
        aria-label={t('views.nav.menu')}
        className="absolute inset-y-0 left-0 flex w-[82%] max-w-[320px] flex-col overflow-y-auto bg-(--sidebar) px-3 py-4 text-(--text-primary) shadow-[var(--card-shadow)]"
        initial={false}
        animate={{ x: open ? 0 : '-105%' }}
        transition={{ duration: reduced ? 0 : 0.25, ease: [0.22, 1, 0.36, 1] }}
      >
        <div className="mb-3 flex items-center gap-3 px-2">
          <Avatar url={props.avatarUrl} custom={props.avatarCustom} size={36} />
          <span className="min-w-0 flex-1 truncate text-sm font-semibold">{props.userName}</span>
          <button
            type="button"
            aria-label={t('views.nav.settings')}
            className="flex h-9 w-9 items-center justify-center rounded-full text-(--text-secondary) hover:bg-(--surface-hover)"
            onClick={() => {
              props.onOpenSettings();
              onClose();
            }}
          >
            <Settings2 size={18} aria-hidden="true" />
          </button>
        </div>
        {props.smartItems.map((item) => (
          <Row key={item.id} active={listActive(item.id)} onClick={() => choose(item.id)}>
            <item.icon size={17} aria-hidden="true" />
            <span className="truncate">{item.label}</span>
            <Count value={item.count} />
          </Row>
        ))}
        <Divider />
        <SectionHeader title={t('views.nav.tags')} addLabel={t('views.nav.addTag')} onAdd={() => (props.onAddTag(), onClose())} />
        {props.tags.length === 0 ? <p className="px-3 py-2 text-xs text-(--text-muted)">{t('views.nav.noTags')}</p> : null}
        {props.tags.map((tag) => (
          <Row key={tag.id} active={props.activeTagLabel === tag.label} onClick={() => choose(`tag:${tag.label}`)}>
            <span className="h-2.5 w-2.5 rounded-full" style={{ backgroundColor: normalizeHex(tag.color, TAG_CHIP_FALLBACK) }} aria-hidden="true" />
            <span className="truncate">{bareTagName(tag.label)}</span>
            <Count value={tag.count} />
          </Row>
        ))}
        <Divider />
        <SectionHeader title={t('views.nav.myLists')} addLabel={t('views.nav.addList')} onAdd={() => (props.onAddProject(), onClose())} />
        {props.projects.length === 0 ? <p className="px-3 py-2 text-xs text-(--text-muted)">{t('views.nav.noLists')}</p> : null}
        {props.projects.map((list) => (
          <Row key={list.id} active={listActive(list.id)} onClick={() => choose(list.id)}>
            <span className="h-2.5 w-2.5 rounded-full" style={{ backgroundColor: list.color }} aria-hidden="true" />
            <span className="truncate">{list.name}</span>
            <Count value={list.count} />
          </Row>
        ))}
        <Divider />
        <Row active={listActive('abandoned')} onClick={() => choose('abandoned')}>
          <span className="truncate">{t('views.nav.abandoned')}</span>
          <Count value={props.abandonedCount} />
        </Row>
      </motion.div>
    </div>
  );
}

function SectionHeader({ title, addLabel, onAdd }: { title: string; addLabel: string; onAdd: () => void }) {
  return (
    <div className="flex items-center justify-between px-3 py-1">
      <span className="text-xs font-semibold tracking-wide text-(--text-muted)">{title}</span>
      <button type="button" aria-label={addLabel} onClick={onAdd} className="flex h-7 w-7 items-center justify-center rounded-full text-(--text-secondary) hover:bg-(--surface-hover)">
        <Plus size={15} aria-hidden="true" />
      </button>
    </div>
  );
}
