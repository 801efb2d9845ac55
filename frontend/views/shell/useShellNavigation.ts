// The shell's navigation state: the route and the route the page area shows, the active list,
// the selected task, the quick-add request, the lists panel, and the drawer and profile popover
// a navigation closes.

import { useCallback, useDeferredValue, useEffect, useRef, useState } from 'react';
import type { Workspace } from '../workspace/useWorkspace';
import { isPageLoaded } from './pages';
import { pushMobileNavigation, subscribeRoute, useMobileNavigation, useRoute, type RouteId } from './routes';
import { subscribeTaskOpenRequests } from './taskOpenRequests';

export interface QuickAddRequest {
  request: number;
  schedule?: unknown;
}

export function useShellNavigation(isMobile: boolean, records: Workspace['records']) {
  const route = useRoute();
  // A page seen before shows at once. The first visit of a page is a deferred render: while its
  // chunk loads the previous page stays on screen (an empty fallback would also hold the page
  // back for React's fallback throttle), and the rail shows the new route at once.
  const deferredRoute = useDeferredValue(route);
  const pageRoute = isPageLoaded(route) ? route : deferredRoute;
  const mobileNav = useMobileNavigation();

  const [activeListId, setActiveListId] = useState('today');
  const [listsPanelOpen, setListsPanelOpen] = useState(true);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [selectedTaskId, setSelectedTaskId] = useState<string | null>(null);
  const [quickAddRequest, setQuickAddRequest] = useState<QuickAddRequest>({ request: 0 });
  const [profileOpen, setProfileOpen] = useState<{ focusName: boolean } | null>(null);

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

  // Leaving a page closes the drawer; a back step that closes the "more" page does too.
  useEffect(() => subscribeRoute(() => setDrawerOpen(false)), []);

  const recordsRef = useRef(records);
  useEffect(() => {
    recordsRef.current = records;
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

  return {
    route,
    pageRoute,
    mobileNav,
    moreOpen: isMobile && mobileNav?.page === 'more',
    isListsRoute: pageRoute === 'tasks' || pageRoute === 'filters',
    activeListId,
    setActiveListId,
    listsPanelOpen,
    setListsPanelOpen,
    drawerOpen,
    setDrawerOpen,
    selectedTaskId,
    setSelectedTaskId,
    quickAddRequest,
    setQuickAddRequest,
    profileOpen,
    setProfileOpen,
    navigateTo,
    selectList,
    openQuickAdd,
  };
}

export type ShellNavigation = ReturnType<typeof useShellNavigation>;
