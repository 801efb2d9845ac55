// The settings page: a side menu beside the selected section on wide windows, a list of
// sections with summaries and a sliding section page on narrow ones.

import { createElement, useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState, type KeyboardEvent } from 'react';
import {
  Bell,
  CalendarDays,
  ChevronLeft,
  ChevronRight,
  Database,
  Info,
  KeyRound,
  LayoutList,
  Monitor,
  ShieldCheck,
  Smartphone,
  Sun,
  UserRound,
  type LucideIcon,
} from 'lucide-react';
import { isDesktopShell } from '../desktop/shellBridge';
import { clientVersion } from '../desktop/appRelease';
import { loadProfile } from '../data/userProfile';
import { useEntityRecords } from '../data/entityAccess';
import { usePreferences } from '../data/preferencesStore';
import { useI18n } from '../i18n';
import { ProfileSection, SessionsSection, TokensSection } from './AccountSections';
import { AppearanceSection, NavigationSection } from './PreferenceSections';
import { AdminSection } from './AdminSection';
import { CalendarSyncSection, ImportSection } from './DataSections';
import { AboutSection, LocalSection, RemindersSection } from './DeviceSections';
import { SettingsNotice } from './settingsControls';
import {
  groupSections,
  groupTitle,
  resolveSelection,
  sectionCaption,
  sectionTitle,
  visibleSections,
  type SectionIcon,
  type SettingsSectionId,
} from './settingsSections';
import { useCurrentUser, useSectionSummaries, useSecurityData, type CurrentUser, type SecurityData } from './useSettingsData';

const icons: Record<SectionIcon, LucideIcon> = {
  'user-round': UserRound,
  monitor: Monitor,
  'key-round': KeyRound,
  'shield-check': ShieldCheck,
  sun: Sun,
  'layout-list': LayoutList,
  'calendar-days': CalendarDays,
  database: Database,
  bell: Bell,
  smartphone: Smartphone,
  info: Info,
};

const WIDE_QUERY = '(min-width: 768px)';

function readWide(): boolean {
  if (typeof window.matchMedia === 'function') return window.matchMedia(WIDE_QUERY).matches;
  return window.innerWidth >= 768;
}

/** Whether the window is wide, following the media query (or resizes without one). */
function useIsWide(): boolean {
  const [wide, setWide] = useState(readWide);
  useEffect(() => {
    const update = () => setWide(readWide());
    if (typeof window.matchMedia === 'function') {
      const query = window.matchMedia(WIDE_QUERY);
      query.addEventListener('change', update);
      return () => query.removeEventListener('change', update);
    }
    window.addEventListener('resize', update);
    return () => window.removeEventListener('resize', update);
  }, []);
  return wide;
}

export interface SettingsNavigation {
  selected?: string;
  open: (id: string) => void;
  back: () => void;
  backToPrevious?: () => void;
}

type NavAction = { type: 'OPEN'; id: string } | { type: 'BACK' } | { type: 'VIEWPORT'; isWide: boolean };
interface NavState {
  selected?: string;
  isWide: boolean;
}

export function settingsNavigationReducer(state: NavState, action: NavAction): NavState {
  switch (action.type) {
    case 'OPEN':
      return { ...state, selected: action.id };
    case 'BACK':
      return state.isWide ? state : { ...state, selected: undefined };
    case 'VIEWPORT':
      return state.isWide === action.isWide ? state : { ...state, isWide: action.isWide };
  }
}

/** The selection: the shell's history on narrow windows when given, else the page's own. */
export function useSettingsNavigation(navigation?: SettingsNavigation): { selected?: string; isWide: boolean; open: (id: string) => void; back: () => void } {
  const isWide = useIsWide();
  const [state, dispatch] = useReducer(settingsNavigationReducer, { selected: navigation?.selected, isWide });
  useEffect(() => dispatch({ type: 'VIEWPORT', isWide }), [isWide]);
  const shellDriven = !isWide && navigation !== undefined;
  const open = useCallback((id: string) => (shellDriven ? navigation!.open(id) : dispatch({ type: 'OPEN', id })), [shellDriven, navigation]);
  const back = useCallback(() => (shellDriven ? navigation!.back() : dispatch({ type: 'BACK' })), [shellDriven, navigation]);
  return { selected: shellDriven ? navigation!.selected : state.selected, isWide, open, back };
}

export interface SectionProps {
  notify: (text: string) => void;
  data: SecurityData;
  avatarUrl?: string;
  avatarCustom?: boolean;
  onChangeAvatar?: (file: File) => Promise<void>;
  userId?: string;
  currentUser: CurrentUser | null;
  onUpdateVersion: (version: string | null) => void;
}

/** The content of a section. Sections not built into this page yet show nothing beyond their header. */
export function renderSettingsSection(id: SettingsSectionId, props: SectionProps) {
  switch (id) {
    case 'profile':
      return <ProfileSection notify={props.notify} avatarUrl={props.avatarUrl} avatarCustom={props.avatarCustom} onChangeAvatar={props.onChangeAvatar} />;
    case 'sessions':
      return <SessionsSection data={props.data} notify={props.notify} />;
    case 'tokens':
      return <TokensSection data={props.data} notify={props.notify} />;
    case 'appearance':
      return <AppearanceSection notify={props.notify} />;
    case 'navigation':
      return <NavigationSection notify={props.notify} />;
    case 'reminders':
      return <RemindersSection notify={props.notify} />;
    case 'local':
      return <LocalSection notify={props.notify} />;
    case 'admin':
      return <AdminSection notify={props.notify} currentUser={props.currentUser} />;
    case 'calendarSync':
      return <CalendarSyncSection notify={props.notify} />;
    case 'dataManagement':
      return <ImportSection />;
    case 'about':
      return <AboutSection notify={props.notify} onUpdateFound={props.onUpdateVersion} />;
    default:
      return null;
  }
}

function SectionPage(props: { id: SettingsSectionId; isWide: boolean; onBack: () => void; sectionProps: SectionProps }) {
  const { t } = useI18n();
  const [entered, setEntered] = useState(props.isWide);
  useLayoutEffect(() => {
    if (props.isWide) return undefined;
    const frame = window.requestAnimationFrame(() => setEntered(true));
    return () => window.cancelAnimationFrame(frame);
  }, [props.isWide]);
  return (
    <div
      className="flex min-w-0 flex-1 flex-col gap-4 transition-[transform,opacity] duration-200 motion-reduce:translate-x-0 motion-reduce:transition-none"
      style={entered ? undefined : { transform: 'translateX(1.25rem)', opacity: 0 }}
    >
      <header className="flex flex-col gap-1">
        {props.isWide ? null : (
          <button type="button" onClick={props.onBack} className="flex items-center gap-1 self-start text-sm text-(--accent)">
            <ChevronLeft aria-hidden="true" className="size-4" />
            {t('settings.back')}
          </button>
        )}
        <h2 tabIndex={-1} className="text-lg font-semibold text-(--text-primary) outline-none">
          {t(sectionTitle(props.id))}
        </h2>
        {props.isWide ? <p className="text-sm text-(--text-secondary)">{t(sectionCaption(props.id))}</p> : null}
      </header>
      {renderSettingsSection(props.id, props.sectionProps)}
    </div>
  );
}

export interface SettingsViewProps {
  avatarUrl?: string;
  avatarCustom?: boolean;
  onChangeAvatar?: (file: File) => Promise<void>;
  navigation?: SettingsNavigation;
}

export function SettingsView(props: SettingsViewProps) {
  const { t } = useI18n();
  const user = useCurrentUser();
  const env = useMemo(() => ({ isDesktop: isDesktopShell(), isAdmin: user?.is_admin === true }), [user]);
  const sections = useMemo(() => visibleSections(env), [env]);
  const groups = useMemo(() => groupSections(sections), [sections]);
  const ids = useMemo(() => sections.map((section) => section.id), [sections]);
  const data = useSecurityData();
  const profile = useEntityRecords('userProfile')[0];
  const [notice, setNotice] = useState('');
  const [updateVersion, setUpdateVersion] = useState<string | null>(null);
  const reminderStyle = (usePreferences() as unknown as Record<string, unknown>).reminderStyle;
  const summaries = useSectionSummaries(ids, { nickname: profile?.nickname, security: data, clientVersion, updateVersion, reminderStyle });
  const nav = useSettingsNavigation(props.navigation);
  const selected = resolveSelection(nav.selected, sections, nav.isWide);
  const menuRefs = useRef(new Map<string, HTMLButtonElement>());

  useEffect(() => {
    loadProfile().catch(() => undefined);
  }, []);

  const closeNotice = useCallback(() => setNotice(''), []);
  const sectionProps: SectionProps = {
    notify: setNotice,
    data,
    avatarUrl: props.avatarUrl,
    avatarCustom: props.avatarCustom,
    onChangeAvatar: props.onChangeAvatar,
    userId: user?.id,
    currentUser: user,
    onUpdateVersion: setUpdateVersion,
  };

  const onMenuKey = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const last = sections.length - 1;
    const target = { ArrowDown: Math.min(index + 1, last), ArrowUp: Math.max(index - 1, 0), Home: 0, End: last }[event.key];
    if (target === undefined) return;
    event.preventDefault();
    const id = sections[target]!.id;
    nav.open(id);
    menuRefs.current.get(id)?.focus();
  };

  const header = (
    <header className="flex items-center gap-2">
      {!nav.isWide && props.navigation?.backToPrevious ? (
        <button type="button" aria-label={t('app.nav.back')} onClick={props.navigation.backToPrevious} className="rounded-lg p-1 text-(--text-secondary)">
          <ChevronLeft aria-hidden="true" className="size-5" />
        </button>
      ) : null}
      <h1 className="text-xl font-semibold text-(--text-primary)">{t('settings.title')}</h1>
    </header>
  );
  const noticeLine = <SettingsNotice value={notice} onClose={closeNotice} />;

  if (!nav.isWide && selected) {
    return (
      <div className="flex h-full flex-col gap-3 overflow-y-auto p-4">
        {noticeLine}
        <SectionPage key={selected} id={selected} isWide={false} onBack={nav.back} sectionProps={sectionProps} />
      </div>
    );
  }

  if (!nav.isWide) {
    return (
      <div className="flex h-full flex-col gap-4 overflow-y-auto p-4">
        {noticeLine}
        {header}
        <div role="list" aria-label={t('settings.sections')} className="flex flex-col gap-4">
          {groups.map((entry) => (
            <div key={entry.group} role="presentation">
              <h2 className="mb-1 px-1 text-xs font-semibold text-(--text-muted)">{t(groupTitle(entry.group))}</h2>
              <div className="overflow-hidden rounded-(--radius-card) bg-(--surface) shadow-[var(--card-shadow)]">
                {entry.sections.map((section) => {
                  const summary = summaries.get(section.id);
                  return (
                    <div key={section.id} role="listitem">
                      <button type="button" onClick={() => nav.open(section.id)} className="flex w-full items-center gap-3 px-4 py-3 text-left">
                        {createElement(icons[section.icon], { 'aria-hidden': true, className: 'size-5 text-(--accent)' })}
                        <span className="flex min-w-0 flex-1 flex-col">
                          <span className="text-sm text-(--text-primary)">{t(sectionTitle(section.id))}</span>
                          {summary?.text ? (
                            <span className={`truncate text-xs ${summary.tone === 'danger' ? 'text-(--priority-high)' : 'text-(--text-muted)'}`}>{summary.text}</span>
                          ) : null}
                        </span>
                        <ChevronRight aria-hidden="true" className="size-4 text-(--text-muted)" />
                      </button>
                    </div>
                  );
                })}
              </div>
            </div>
          ))}
        </div>
      </div>
    );
  }

  return (
    <div className="flex h-full flex-col gap-4 overflow-y-auto p-6">
      {noticeLine}
      {header}
      <div className="flex items-start gap-6">
        <nav aria-label={t('settings.sections')} className="sticky top-0 flex w-56 shrink-0 flex-col gap-4">
          {groups.map((entry) => (
            <div key={entry.group} className="flex flex-col gap-0.5">
              <h2 className="px-3 text-xs font-semibold text-(--text-muted)">{t(groupTitle(entry.group))}</h2>
              {entry.sections.map((section) => {
                const index = sections.indexOf(section);
                const current = section.id === selected;
                const summary = summaries.get(section.id);
                return (
                  <button
                    key={section.id}
                    ref={(node) => {
                      if (node) menuRefs.current.set(section.id, node);
                      else menuRefs.current.delete(section.id);
                    }}
                    type="button"
                    tabIndex={current ? 0 : -1}
                    aria-current={current ? 'page' : undefined}
                    onClick={() => nav.open(section.id)}
                    onKeyDown={(event) => onMenuKey(event, index)}
                    className={`flex items-center gap-2 rounded-lg px-3 py-2 text-left text-sm ${current ? 'bg-(--accent-soft) text-(--accent-strong)' : 'text-(--text-primary) hover:bg-(--surface-hover)'}`}
                  >
                    {createElement(icons[section.icon], { 'aria-hidden': true, className: 'size-4' })}
                    <span className="flex-1">{t(sectionTitle(section.id))}</span>
                    {summary && summary.tone !== 'normal' ? (
                      <span
                        role="img"
                        aria-label={summary.text}
                        className={`size-2 rounded-full ${summary.tone === 'danger' ? 'bg-(--priority-high)' : 'bg-(--accent)'}`}
                      />
                    ) : null}
                  </button>
                );
              })}
            </div>
          ))}
        </nav>
        {selected ? <SectionPage key={selected} id={selected} isWide sectionProps={sectionProps} onBack={nav.back} /> : null}
      </div>
    </div>
  );
}

/** The page the shell's route table loads. */
export const SettingsPage = SettingsView;
