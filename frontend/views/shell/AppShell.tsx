// The signed-in main window: routes, the rail and lists panel (or the narrow layout's tab bar,
// "more" page and drawer) and the state the pages share.

import { AnimatePresence } from 'framer-motion';
import { X } from 'lucide-react';
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { localDateKey } from '../../domain/dayKeys';
import { completedFocusRecords } from '../../domain/focusRules';
import { listSubtree, tagKey } from '../../domain/taskRules';
import { deleteEntity, upsertEntity, useEntityRecords } from '../../data/entityAccess';
import { useCurrentUserId } from '../../data/sessionUser';
import { savePreferences, usePreferences } from '../../data/preferencesStore';
import { saveProfile } from '../../data/userProfile';
import { useI18n } from '../../i18n';
import { resizeAvatar } from '../../settings/avatar';
import { pinnedNavItems, useNavigationPrefsOf } from '../../data/navigationPrefs';
import { AnnouncementBanner } from '../../settings/AnnouncementBanner';
import { useResolvedTheme } from '../../theme/appearanceStore';
import { LIST_FALLBACK_COLOR } from '../workspace/colors';
import { useWorkspace } from '../workspace/useWorkspace';
import { subscribeTaskOpenRequests } from './taskOpenRequests';
import { NavigationDrawer } from '../overlays/NavigationDrawer';
import { FocusReturnPill } from '../focus/FocusReturnPill';
import { useFocusController } from '../focus/useFocusController';
import { greetingFor } from './greeting';
import { ListsPanel, smartIcons, type SmartEntry } from './ListsPanel';
import { MorePage, TabBar } from './MobileNav';
import { isPageLoaded, OptionalSlot, RoutePage } from './pages';
import { PageErrorBoundary } from '../common/PageErrorBoundary';
import { ProfilePopover } from './ProfilePopover';
import { Rail } from './Rail';
import { pageTasks } from './pageTasks';
import { pushMobileNavigation, subscribeRoute, useMobileNavigation, useRoute, type RouteId } from './routes';
import { useSidebarEditing } from './SidebarEditing';
import { SidebarCounter, tagItems as buildTagItems, tagOrderInForce, unfinishedPerList } from './sidebarModel';
import { useAnnouncements } from '../../data/announcements';
import { useAvatar, writeLocalAvatar } from './useAvatar';
import { useSyncStatusLabel } from './useSyncStatusLabel';
import { useViewportMode } from './useViewportMode';
import { normalizeHex } from '../../theme/colors';

const NOW_TICK_MS = 30_000;
const focusWrites = { upsertEntity, deleteEntity };

function useNow(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const tick = (): void => setNow(new Date());
    const timer = window.setInterval(tick, NOW_TICK_MS);
    document.addEventListener('visibilitychange', tick);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener('visibilitychange', tick);
    };
  }, []);
  return now;
}

/** WebKit navigates the view to a file or link dropped on it; only our own drags may drop. */
function useForeignDropGuard(): void {
  useEffect(() => {
    let internal = false;
    const onStart = (): void => {
      internal = true;
    };
    const onEnd = (): void => {
      internal = false;
    };
    const guard = (event: DragEvent): void => {
      if (internal) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
    };
    window.addEventListener('dragstart', onStart);
    window.addEventListener('dragend', onEnd);
    window.addEventListener('drop', onEnd);
    window.addEventListener('dragover', guard);
    window.addEventListener('drop', guard);
    return () => {
      window.removeEventListener('dragstart', onStart);
      window.removeEventListener('dragend', onEnd);
      window.removeEventListener('drop', onEnd);
      window.removeEventListener('dragover', guard);
      window.removeEventListener('drop', guard);
    };
  }, []);
}

export function AppShell() {
  const { t } = useI18n();
  const userId = useCurrentUserId();
  const now = useNow();
  const route = useRoute();
  // A page seen before shows at once. The first visit of a page is a deferred render: while its
  // chunk loads the previous page stays on screen (an empty fallback would also hold the page
  // back for React's fallback throttle), and the rail shows the new route at once.
  const deferredRoute = useDeferredValue(route);
  const pageRoute = isPageLoaded(route) ? route : deferredRoute;
  const mobileNav = useMobileNavigation();
  const viewport = useViewportMode();
  const isMobile = viewport === 'mobile';
  const prefs = usePreferences() as unknown as Record<string, unknown>;
  const nav = useNavigationPrefsOf(prefs);
  const workspace = useWorkspace(now);
  const focusSessions = useEntityRecords('focusSession');
  const focus = useFocusController({ sessions: focusSessions, userId, writes: focusWrites });
  const { setNotice, report } = workspace;
  const profile = useEntityRecords('userProfile')[0];
  const announcements = useAnnouncements();
  const syncLabel = useSyncStatusLabel(userId);
  const isDark = useResolvedTheme() === 'dark';

  const [activeListId, setActiveListId] = useState('today');
  const [listsPanelOpen, setListsPanelOpen] = useState(true);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [selectedTaskId, setSelectedTaskId] = useState<string | null>(null);
  const [focusTaskId, setFocusTaskId] = useState<string | null>(null);
  const [quickAddRequest, setQuickAddRequest] = useState<{ request: number; schedule?: unknown }>({ request: 0 });
  const [profileOpen, setProfileOpen] = useState<{ focusName: boolean } | null>(null);
  const [avatarVersion, setAvatarVersion] = useState(0);

  const today = localDateKey(now);
  const displayName = profile?.nickname?.trim() || t('app.friend');
  const greeting = greetingFor(now.getHours(), displayName);
  const avatar = useAvatar(userId, prefs.avatarDataUrl, profile?.avatarFileId ?? null, avatarVersion);

  // ---- navigation ----
  const navigateTo = useCallback(
    (target: RouteId) => {
      setProfileOpen(null);
      if (target !== route && route === 'calendar') setSelectedTaskId(null);
      if (isMobile && target === 'settings' && (target !== route || mobileNav?.page === 'more')) {
        pushMobileNavigation({ page: 'settings' }, '#/settings');
      } else if (mobileNav?.page === 'more' && target === route) {
        window.history.back();
      } else {
        window.location.hash = `/${target}`;
      }
    },
    [route, isMobile, mobileNav],
  );
  const selectList = useCallback(
    (id: string) => {
      setActiveListId(id);
      navigateTo('tasks');
    },
    [navigateTo],
  );
  const openQuickAdd = useCallback(
    (schedule?: unknown) => {
      setSelectedTaskId(null);
      navigateTo('tasks');
      setQuickAddRequest((old) => ({ request: old.request + 1, schedule }));
    },
    [navigateTo],
  );
  const toggleTheme = useCallback(() => {
    savePreferences({ theme: isDark ? 'light' : 'dark' }).catch(report);
  }, [isDark, report]);

  // Leaving a page closes the drawer; a back step that closes the "more" page does too.
  useEffect(() => subscribeRoute(() => setDrawerOpen(false)), []);

  const recordsRef = useRef(workspace.records);
  useEffect(() => {
    recordsRef.current = workspace.records;
  });
  // A reminder's request to open its task (the session's services relay it from the shell).
  useEffect(
    () =>
      subscribeTaskOpenRequests((taskId) => {
        if (!recordsRef.current.some((task) => task.id === taskId)) return;
        window.location.hash = '/tasks';
        setSelectedTaskId(taskId);
      }),
    [],
  );
  useForeignDropGuard();

  // ---- sidebar data ----
  const [counter] = useState(() => new SidebarCounter());
  const counts = useMemo(() => counter.update(workspace.tasks, workspace.records, workspace.filters, today), [counter, workspace.tasks, workspace.records, workspace.filters, today]);
  const tagOrder = useMemo(() => tagOrderInForce(prefs.tagOrder, userId), [prefs.tagOrder, userId]);
  const tagItems = useMemo(() => buildTagItems(workspace.tags, counts.tags, tagOrder), [workspace.tags, counts.tags, tagOrder]);
  const routeTasks = useMemo(() => pageTasks(pageRoute, workspace.tasks), [pageRoute, workspace.tasks]);
  const lists = useMemo(
    () => workspace.customLists.map((list) => ({ id: list.id, name: list.name, color: normalizeHex(list.color, LIST_FALLBACK_COLOR), count: counts.lists.get(list.id) ?? 0 })),
    [workspace.customLists, counts.lists],
  );
  const smartEntries: SmartEntry[] = [
    { id: 'today', label: t('app.lists.today'), icon: smartIcons.today, count: counts.today },
    { id: 'next7', label: t('app.lists.next7'), icon: smartIcons.next7, count: counts.next7 },
    { id: 'inbox', label: t('app.lists.inbox'), icon: smartIcons.inbox, count: counts.inbox },
    { id: 'filter', label: t('app.lists.filter'), icon: smartIcons.filter, count: counts.filter },
    ...workspace.filters.map((filter) => ({ id: filter.id, label: filter.name, icon: smartIcons.smart, count: counts.smart.get(filter.id) ?? 0 })),
  ];
  const editing = useSidebarEditing({
    workspace,
    userId,
    tagItems,
    activeListId,
    setActiveListId,
    onListCreated: selectList,
  });

  // ---- profile ----
  const closeProfile = useCallback(() => setProfileOpen(null), []);
  const storeAvatar = async (file: File): Promise<void> => {
    const dataUrl = await resizeAvatar(file);
    writeLocalAvatar(userId, dataUrl);
    setAvatarVersion((v) => v + 1);
    await savePreferences({ avatarDataUrl: dataUrl });
  };
  const resetAvatar = async (): Promise<void> => {
    try {
      writeLocalAvatar(userId, null);
      setAvatarVersion((v) => v + 1);
      await savePreferences({ avatarDataUrl: null });
      if (profile?.avatarFileId) await saveProfile({ avatarFileId: null });
    } catch (error) {
      report(error);
    }
  };

  // ---- pages ----
  const reported =
    <A extends unknown[]>(action: (...args: A) => Promise<unknown>) =>
    (...args: A): void => {
      action(...args).catch(report);
    };
  const smartFilter = workspace.filters.find((filter) => filter.id === activeListId);
  const isListsRoute = pageRoute === 'tasks' || pageRoute === 'filters';
  const pageProps: Record<string, unknown> = {
    isMobile,
    isDark,
    now,
    // The tasks routes wire the workspace actions and the task detail themselves.
    workspace,
    viewport,
    route: pageRoute,
    tasks: routeTasks,
    onToggleTask: reported(workspace.toggleTask),
    onRestoreTask: reported(workspace.reopenTask),
    onUpsertTag: workspace.upsertTag,
    tagColors: workspace.tagColors,
    availableTags: tagItems,
    habits: pageRoute === 'habits' ? workspace.allHabits : workspace.habits,
    days: workspace.habitDays,
    checkins: workspace.checkins,
    onToggleDate: reported(workspace.toggleHabitDate),
    onSaveHabit: workspace.saveHabit,
    onSetArchived: reported(workspace.setHabitArchived),
    onDeleteHabit: reported(workspace.removeHabit),
    defaultPomodoroMinutes: prefs.defaultPomodoroMin,
    focusLogs: pageRoute === 'stats' ? completedFocusRecords(focus.sessions, workspace.tasks) : [],
    savedCanvas: prefs.statsCanvas,
    onSaveCanvas: (canvas: unknown) => savePreferences({ statsCanvas: canvas }).catch(report),
    activeList: pageRoute === 'filters' || smartFilter ? 'filter' : activeListId,
    activeFilterId: pageRoute === 'tasks' && smartFilter ? smartFilter.id : undefined,
    activeTagLabel: pageRoute === 'tasks' && activeListId.startsWith('tag:') ? activeListId.slice(4) : undefined,
    scopedProjectIds: workspace.projects.some((list) => list.id === activeListId) ? listSubtree(workspace.projects, activeListId) : undefined,
    selectedTaskId,
    onSelectTask: setSelectedTaskId,
    customLists: workspace.customLists,
    customFilters: workspace.filters,
    tagItems,
    tagLabels: workspace.tags.map((tag) => tagKey(tag.name)),
    onEditTag: (id: string) => editing.openTagEditor(id),
    onDeleteTag: editing.askDeleteTag,
    quickAddRequest,
    onQuickAddHandled: () => setQuickAddRequest({ request: 0 }),
    onOpenMenu: () => setDrawerOpen(true),
    onCreateTask: openQuickAdd,
    focusTaskId,
    initialTaskId: focusTaskId,
    controller: focus,
    onStartFocusWithTask: (id: string) => {
      setFocusTaskId(id);
      navigateTo('focus');
    },
    avatarUrl: avatar.url,
    avatarCustom: avatar.custom,
    onChangeAvatar: storeAvatar,
    navigation: {
      selected: mobileNav?.page === 'settings-detail' ? mobileNav.section : undefined,
      open: (section: string) => pushMobileNavigation({ page: 'settings-detail', section }),
      back: () => window.history.back(),
      backToPrevious: mobileNav?.page === 'settings' ? () => window.history.back() : undefined,
    },
  };
  const focusRunning = focus.active?.status === 'running';
  const moreOpen = isMobile && mobileNav?.page === 'more';
  const pinned = pinnedNavItems(nav);

  const page = moreOpen ? (
    <MorePage
      avatarUrl={avatar.url}
      avatarCustom={avatar.custom}
      greeting={greeting}
      isDark={isDark}
      onToggleTheme={toggleTheme}
      lists={(() => {
        const unfinished = unfinishedPerList(workspace.tasks);
        return lists.map((list) => ({ ...list, count: unfinished.get(list.id) ?? 0 }));
      })()}
      onSelectList={selectList}
      unpinned={nav.order.filter((id) => !pinned.includes(id))}
      onNavigate={navigateTo}
      syncLabel={syncLabel}
    />
  ) : (
    <RoutePage route={pageRoute} props={pageProps} />
  );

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
        <>
          <main id="workspace" tabIndex={-1} className="min-h-0 flex-1 overflow-y-auto outline-none">
            {page}
          </main>
          <button
            type="button"
            aria-label={t('app.nav.quickTask')}
            title={t('app.nav.quickTask')}
            hidden={isListsRoute && !moreOpen}
            tabIndex={isListsRoute && !moreOpen ? -1 : 0}
            onClick={() => openQuickAdd()}
            className="fixed right-4 bottom-[4.5rem] z-30 flex h-12 w-12 items-center justify-center rounded-full bg-(--accent) text-2xl text-(--on-accent) shadow-[var(--card-shadow)]"
          >
            +
          </button>
          <TabBar
            pinned={pinned}
            route={route}
            moreOpen={moreOpen}
            onNavigate={navigateTo}
            onMore={() => {
              if (!moreOpen) pushMobileNavigation({ page: 'more' });
            }}
          />
          <PageErrorBoundary heading={t('app.nav.taskLists')} level={2} onClose={() => setDrawerOpen(false)}>
            <NavigationDrawer
              open={drawerOpen}
              onClose={() => setDrawerOpen(false)}
              userName={displayName}
              avatarUrl={avatar.url}
              avatarCustom={avatar.custom}
              onOpenSettings={() => navigateTo('settings')}
              smartItems={smartEntries}
              tags={tagItems}
              projects={lists}
              abandonedCount={counts.abandoned}
              activeList={activeListId}
              activeTagLabel={activeListId.startsWith('tag:') ? activeListId.slice(4) : null}
              onSelectList={selectList}
              onAddTag={() => editing.openTagEditor()}
              onAddProject={() => editing.openListEditor()}
            />
          </PageErrorBoundary>
        </>
      ) : (
        <div className="flex min-h-0 flex-1">
          <Rail
            order={nav.order}
            route={route}
            avatarUrl={avatar.url}
            avatarCustom={avatar.custom}
            profileOpen={profileOpen !== null}
            onToggleProfile={() => setProfileOpen((open) => (open ? null : { focusName: false }))}
            onNavigate={navigateTo}
            focusRunning={focusRunning}
            showPanelToggle={isListsRoute}
            panelOpen={listsPanelOpen}
            onTogglePanel={() => setListsPanelOpen((open) => !open)}
          />
          {isListsRoute && listsPanelOpen ? (
            <ListsPanel
              greeting={greeting}
              isDark={isDark}
              onToggleTheme={toggleTheme}
              onOpenProfile={() => setProfileOpen({ focusName: true })}
              smartEntries={[...smartEntries, { id: 'abandoned', label: t('app.lists.abandoned'), icon: smartIcons.abandoned, count: counts.abandoned }]}
              lists={lists}
              tags={tagItems}
              activeListId={activeListId}
              listsActive={route === 'tasks'}
              onSelectList={selectList}
              editing={editing}
              now={now}
              syncLabel={syncLabel}
            />
          ) : null}
          <main id="workspace" tabIndex={-1} className="min-h-0 min-w-0 flex-1 overflow-y-auto outline-none">
            {page}
          </main>
        </div>
      )}
      {profileOpen && !isMobile ? (
        <PageErrorBoundary heading={t('app.profile.edit')} level={2} onClose={closeProfile}>
          <ProfilePopover
            avatarUrl={avatar.url}
            avatarCustom={avatar.custom}
            greeting={greeting}
            nickname={profile?.nickname ?? ''}
            focusName={profileOpen.focusName}
            onClose={closeProfile}
            onChangeAvatar={async (file) => {
              try {
                await storeAvatar(file);
                closeProfile();
              } catch (error) {
                report(error);
              }
            }}
            onResetAvatar={resetAvatar}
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
