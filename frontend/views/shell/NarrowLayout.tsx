// The narrow window: the page (or the "more" page), the quick-add button, the tab bar and the
// lists drawer.

import { useMemo } from 'react';
import { pinnedNavItems } from '../../data/navigationPrefs';
import { useI18n } from '../../i18n';
import { PageErrorBoundary } from '../common/PageErrorBoundary';
import { NavigationDrawer } from '../overlays/NavigationDrawer';
import type { Workspace } from '../workspace/useWorkspace';
import { MorePage, TabBar } from './MobileNav';
import { pushMobileNavigation } from './routes';
import type { ShellLayoutProps } from './ShellLayoutProps';
import { unfinishedPerList } from './sidebarModel';

export function NarrowLayout({ shell, sidebar, editing, profile, nav, isDark, onToggleTheme, syncLabel, tasks, children }: ShellLayoutProps & { tasks: Workspace['tasks'] }) {
  const { t } = useI18n();
  const { route, moreOpen, isListsRoute, drawerOpen, setDrawerOpen, navigateTo, activeListId, selectList, openQuickAdd } = shell;
  const { counts, lists, tagItems, smartEntries } = sidebar;
  const { avatar, greeting, displayName } = profile;
  const pinned = pinnedNavItems(nav);
  const moreLists = useMemo(() => {
    const unfinished = unfinishedPerList(tasks);
    return lists.map((list) => ({ ...list, count: unfinished.get(list.id) ?? 0 }));
  }, [tasks, lists]);
  return (
    <>
      <main id="workspace" tabIndex={-1} className="min-h-0 flex-1 overflow-y-auto outline-none">
        {moreOpen ? (
          <MorePage
            avatarUrl={avatar.url}
            avatarCustom={avatar.custom}
            greeting={greeting}
            isDark={isDark}
            onToggleTheme={onToggleTheme}
            lists={moreLists}
            onSelectList={selectList}
            unpinned={nav.order.filter((id) => !pinned.includes(id))}
            onNavigate={navigateTo}
            syncLabel={syncLabel}
          />
        ) : (
          children
        )}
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
  );
}
