import type { ReactNode } from 'react';
import type { NavigationPrefs } from '../../data/navigationPrefs';
import type { SidebarEditing } from './SidebarEditing';
import type { SidebarData } from './useSidebarData';
import type { ShellNavigation } from './useShellNavigation';
import type { ShellProfile } from './useShellProfile';

/** What the wide and the narrow layout are given; the page is their child. */
export interface ShellLayoutProps {
  shell: ShellNavigation;
  sidebar: SidebarData;
  editing: SidebarEditing;
  profile: ShellProfile;
  nav: NavigationPrefs;
  isDark: boolean;
  onToggleTheme: () => void;
  syncLabel: string;
  children: ReactNode;
}
