// The sections of the settings page and the groups they sit in, as one table: which sections a
// person sees depends on the device and on whether the account is an administrator.

import type { MessageKey } from '../i18n';

export type SettingsGroupId = 'account' | 'preferences' | 'device' | 'about';
export type SettingsSectionId =
  | 'profile'
  | 'sessions'
  | 'tokens'
  | 'admin'
  | 'appearance'
  | 'navigation'
  | 'calendarSync'
  | 'dataManagement'
  | 'reminders'
  | 'local'
  | 'about';

export interface SettingsEnvironment {
  isDesktop: boolean;
  isAdmin: boolean;
}

export type SectionIcon =
  | 'user-round'
  | 'monitor'
  | 'key-round'
  | 'shield-check'
  | 'sun'
  | 'layout-list'
  | 'calendar-days'
  | 'database'
  | 'bell'
  | 'smartphone'
  | 'info';

export interface SettingsSection {
  id: SettingsSectionId;
  group: SettingsGroupId;
  icon: SectionIcon;
  visible: (env: SettingsEnvironment) => boolean;
}

const always = (): boolean => true;
const desktopOnly = (env: SettingsEnvironment): boolean => env.isDesktop;

export const settingsSections: readonly SettingsSection[] = Object.freeze([
  { id: 'profile', group: 'account', icon: 'user-round', visible: always },
  { id: 'sessions', group: 'account', icon: 'monitor', visible: always },
  { id: 'tokens', group: 'account', icon: 'key-round', visible: always },
  { id: 'admin', group: 'account', icon: 'shield-check', visible: (env) => env.isAdmin },
  { id: 'appearance', group: 'preferences', icon: 'sun', visible: always },
  { id: 'navigation', group: 'preferences', icon: 'layout-list', visible: always },
  { id: 'calendarSync', group: 'preferences', icon: 'calendar-days', visible: always },
  { id: 'dataManagement', group: 'preferences', icon: 'database', visible: always },
  { id: 'reminders', group: 'device', icon: 'bell', visible: desktopOnly },
  { id: 'local', group: 'device', icon: 'smartphone', visible: desktopOnly },
  { id: 'about', group: 'about', icon: 'info', visible: always },
] satisfies SettingsSection[]);

export const settingsGroups: readonly SettingsGroupId[] = Object.freeze(['account', 'preferences', 'device', 'about'] as const);

export const sectionTitle = (id: SettingsSectionId): MessageKey => `settings.sections.${id}` as MessageKey;
export const sectionCaption = (id: SettingsSectionId): MessageKey => `settings.sections.${id}Caption` as MessageKey;
export const groupTitle = (id: SettingsGroupId): MessageKey => `settings.groups.${id}` as MessageKey;

/** The sections this environment shows, in table order. */
export function visibleSections(env: SettingsEnvironment): SettingsSection[] {
  return settingsSections.filter((section) => section.visible(env));
}

/** The visible sections grouped in group order; a group without a visible section is left out. */
export function groupSections(sections: readonly SettingsSection[]): { group: SettingsGroupId; sections: SettingsSection[] }[] {
  return settingsGroups
    .map((group) => ({ group, sections: sections.filter((section) => section.group === group) }))
    .filter((entry) => entry.sections.length > 0);
}

/** A selected id that is not visible counts as none; a wide page always has one selected. */
export function resolveSelection(selected: string | undefined, sections: readonly SettingsSection[], isWide: boolean): SettingsSectionId | undefined {
  const found = sections.find((section) => section.id === selected);
  if (found) return found.id;
  return isWide ? sections[0]?.id : undefined;
}
