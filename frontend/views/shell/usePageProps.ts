// The props object every page receives; each page takes the fields it knows.

import { useMemo, useState } from 'react';
import { savePreferences } from '../../data/preferencesStore';
import { completedFocusRecords } from '../../domain/focusRules';
import { listSubtree, tagKey } from '../../domain/taskRules';
import type { FocusController } from '../focus/useFocusController';
import type { Workspace } from '../workspace/useWorkspace';
import { pageTasks } from './pageTasks';
import { pushMobileNavigation } from './routes';
import type { SidebarEditing } from './SidebarEditing';
import type { TagItem } from './sidebarModel';
import type { ShellNavigation } from './useShellNavigation';
import type { ShellProfile } from './useShellProfile';
import type { ViewportMode } from './useViewportMode';

export interface PagePropsInput {
  isMobile: boolean;
  isDark: boolean;
  now: Date;
  viewport: ViewportMode;
  workspace: Workspace;
  prefs: Record<string, unknown>;
  focus: FocusController;
  shell: ShellNavigation;
  tagItems: TagItem[];
  editing: SidebarEditing;
  profile: ShellProfile;
}

export function usePageProps({ isMobile, isDark, now, viewport, workspace, prefs, focus, shell, tagItems, editing, profile }: PagePropsInput): Record<string, unknown> {
  const { pageRoute, activeListId, selectedTaskId, setSelectedTaskId, quickAddRequest, setQuickAddRequest, setDrawerOpen, openQuickAdd, navigateTo, mobileNav } = shell;
  const { avatar, storeAvatar } = profile;
  const { report } = workspace;
  const [focusTaskId, setFocusTaskId] = useState<string | null>(null);
  const routeTasks = useMemo(() => pageTasks(pageRoute, workspace.tasks), [pageRoute, workspace.tasks]);

  const reported =
    <A extends unknown[]>(action: (...args: A) => Promise<unknown>) =>
    (...args: A): void => {
      action(...args).catch(report);
    };
  const smartFilter = workspace.filters.find((filter) => filter.id === activeListId);
  // Made once per change of their inputs: the tasks page's list and section memos depend on them.
  const scopedProjectIds = useMemo(
    () => (workspace.projects.some((list) => list.id === activeListId) ? listSubtree(workspace.projects, activeListId) : undefined),
    [workspace.projects, activeListId],
  );
  const tagLabels = useMemo(() => workspace.tags.map((tag) => tagKey(tag.name)), [workspace.tags]);
  const focusLogs = useMemo(
    () => (pageRoute === 'stats' ? completedFocusRecords(focus.sessions, workspace.tasks) : []),
    [pageRoute, focus.sessions, workspace.tasks],
  );
  return {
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
    focusLogs,
    savedCanvas: prefs.statsCanvas,
    onSaveCanvas: (canvas: unknown) => savePreferences({ statsCanvas: canvas }).catch(report),
    activeList: pageRoute === 'filters' || smartFilter ? 'filter' : activeListId,
    activeFilterId: pageRoute === 'tasks' && smartFilter ? smartFilter.id : undefined,
    activeTagLabel: pageRoute === 'tasks' && activeListId.startsWith('tag:') ? activeListId.slice(4) : undefined,
    scopedProjectIds,
    selectedTaskId,
    onSelectTask: setSelectedTaskId,
    customLists: workspace.customLists,
    customFilters: workspace.filters,
    tagItems,
    tagLabels,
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
}
