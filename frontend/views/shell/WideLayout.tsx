// The wide window: the rail, the lists panel on the tasks routes, and the page.

import { useI18n } from '../../i18n';
import { ListsPanel, smartIcons } from './ListsPanel';
import { Rail } from './Rail';
import type { ShellLayoutProps } from './ShellLayoutProps';

export function WideLayout({ shell, sidebar, editing, profile, nav, isDark, onToggleTheme, syncLabel, focusRunning, now, children }: ShellLayoutProps & { focusRunning: boolean; now: Date }) {
  const { t } = useI18n();
  const { route, isListsRoute, profileOpen, setProfileOpen, navigateTo, activeListId, selectList, listsPanelOpen, setListsPanelOpen } = shell;
  const { counts, lists, tagItems, smartEntries } = sidebar;
  const { avatar, greeting } = profile;
  return (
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
          onToggleTheme={onToggleTheme}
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
        {children}
      </main>
    </div>
  );
}
