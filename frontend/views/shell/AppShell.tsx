// The signed-in main window: routes, the rail and lists panel (or the narrow layout's tab bar,
// "more" page and drawer) and the state the pages share.

import { AnimatePresence } from 'framer-motion';
import { X } from 'lucide-react';
import { useCallback } from 'react';
import { localDateKey } from '../../domain/dayKeys';
import { deleteEntity, upsertEntity, useEntityRecords } from '../../data/entityAccess';
import { useCurrentUserId } from '../../data/sessionUser';
import { savePreferences, usePreferences } from '../../data/preferencesStore';
import { saveProfile } from '../../data/userProfile';
import { useI18n } from '../../i18n';
import { useNavigationPrefsOf } from '../../data/navigationPrefs';
import { AnnouncementBanner } from '../../settings/AnnouncementBanner';
import { useResolvedTheme } from '../../theme/appearanceStore';
import { useWorkspace } from '../workspace/useWorkspace';
import { FocusReturnPill } from '../focus/FocusReturnPill';
import { useFocusController } from '../focus/useFocusController';
import { NarrowLayout } from './NarrowLayout';
import { OptionalSlot, RoutePage } from './pages';
import { PageErrorBoundary } from '../common/PageErrorBoundary';
import { ProfilePopover } from './ProfilePopover';
import { useSidebarEditing } from './SidebarEditing';
import { useAnnouncements } from '../../data/announcements';
import { useForeignDropGuard } from './useForeignDropGuard';
import { usePageProps } from './usePageProps';
import { useShellNavigation } from './useShellNavigation';
import { useShellNow } from './useShellNow';
import { useShellProfile } from './useShellProfile';
import { useSidebarData } from './useSidebarData';
import { useSyncStatusLabel } from './useSyncStatusLabel';
import { useViewportMode } from './useViewportMode';
import { WideLayout } from './WideLayout';

const focusWrites = { upsertEntity, deleteEntity };

export function AppShell() {
  const { t } = useI18n();
  const userId = useCurrentUserId();
  const now = useShellNow();
  const viewport = useViewportMode();
  const isMobile = viewport === 'mobile';
  const prefs = usePreferences() as unknown as Record<string, unknown>;
  const nav = useNavigationPrefsOf(prefs);
  const workspace = useWorkspace(now);
  const focusSessions = useEntityRecords('focusSession');
  const focus = useFocusController({ sessions: focusSessions, userId, writes: focusWrites });
  const { setNotice, report } = workspace;
  const announcements = useAnnouncements();
  const syncLabel = useSyncStatusLabel(userId);
  const isDark = useResolvedTheme() === 'dark';
  const shell = useShellNavigation(isMobile, workspace.records);
  const { route, moreOpen, profileOpen, setProfileOpen, navigateTo, activeListId, setActiveListId, selectList } = shell;
  const profile = useShellProfile(userId, prefs, now, report);
  const today = localDateKey(now);

  const toggleTheme = useCallback(() => {
    savePreferences({ theme: isDark ? 'light' : 'dark' }).catch(report);
  }, [isDark, report]);
  useForeignDropGuard();

  const sidebar = useSidebarData(workspace, prefs, userId, today);
  const editing = useSidebarEditing({
    workspace,
    userId,
    tagItems: sidebar.tagItems,
    activeListId,
    setActiveListId,
    onListCreated: selectList,
  });
  const closeProfile = useCallback(() => setProfileOpen(null), [setProfileOpen]);
  const pageProps = usePageProps({ isMobile, isDark, now, viewport, workspace, prefs, focus, shell, tagItems: sidebar.tagItems, editing, profile });
  const layout = { shell, sidebar, editing, profile, nav, isDark, onToggleTheme: toggleTheme, syncLabel };
  const page = <RoutePage route={shell.pageRoute} props={pageProps} />;

  const skipToContent = (
    <button
      type="button"
      onClick={() => document.getElementById('workspace')?.focus()}
      className="sr-only z-[80] rounded-(--radius-control) bg-(--accent) px-3 py-2 text-sm text-(--on-accent) focus:not-sr-only focus:fixed focus:top-2 focus:left-2"
    >
      {t('app.nav.skip')}
    </button>
  );

  return (
    <div className="flex h-[100dvh] flex-col overflow-hidden bg-(--canvas) text-(--text-primary)" data-testid="app-shell">
      {skipToContent}
      {announcements.length > 0 ? (
        <div className="px-3 pt-2">
          <AnnouncementBanner announcements={announcements} />
        </div>
      ) : null}
      <OptionalSlot name="UpdateBanner" />
      {isMobile ? (
        <NarrowLayout {...layout} tasks={workspace.tasks}>
          {page}
        </NarrowLayout>
      ) : (
        <WideLayout {...layout} focusRunning={focus.active?.status === 'running'} now={now}>
          {page}
        </WideLayout>
      )}
      {profileOpen && !isMobile ? (
        <PageErrorBoundary heading={t('app.profile.edit')} level={2} onClose={closeProfile}>
          <ProfilePopover
            avatarUrl={profile.avatar.url}
            avatarCustom={profile.avatar.custom}
            greeting={profile.greeting}
            nickname={profile.profile?.nickname ?? ''}
            focusName={profileOpen.focusName}
            onClose={closeProfile}
            onChangeAvatar={async (file) => {
              try {
                await profile.storeAvatar(file);
                closeProfile();
              } catch (error) {
                report(error);
              }
            }}
            onResetAvatar={profile.resetAvatar}
            onSaveName={async (name) => {
              try {
                await saveProfile({ nickname: name.trim() || null });
                closeProfile();
              } catch (error) {
                report(error);
              }
            }}
          />
        </PageErrorBoundary>
      ) : null}
      {editing.dialogs}
      {workspace.notice ? (
        <div role="alert" className="fixed top-3 right-3 z-[90] flex max-w-[360px] items-start gap-2 rounded-(--radius-card) border border-(--border-hairline) bg-(--surface) px-3 py-2 text-sm shadow-[var(--card-shadow)]">
          <p className="line-clamp-2 min-w-0 flex-1">{workspace.notice}</p>
          <button type="button" aria-label={t('app.notice.dismiss')} onClick={() => setNotice('')} className="shrink-0 rounded-full p-0.5 text-(--text-secondary) hover:bg-(--surface-hover)">
            <X size={15} aria-hidden="true" />
          </button>
        </div>
      ) : null}
      <AnimatePresence>
        {focus.active && (route !== 'focus' || moreOpen) ? <FocusReturnPill key={focus.active.id} session={focus.active} onReturn={() => navigateTo('focus')} /> : null}
      </AnimatePresence>
      <OptionalSlot name="VersionHint" />
    </div>
  );
}

export default AppShell;
