// The one-line summaries of the appearance and navigation sections in the settings frame.

import { useMemo } from 'react';
import { useEntityRecords } from '../data/entityAccess';
import { useI18n, type LanguagePreference, type MessageKey } from '../i18n';
import { useAppearanceStore, type ThemeMode } from '../theme/appearanceStore';
import { useNavigationPrefs, type HomePage } from '../data/navigationPrefs';

export const languageLabels: Record<LanguagePreference, MessageKey> = {
  system: 'settings.language.system',
  'zh-CN': 'settings.language.zh',
  'en-US': 'settings.language.en',
};

export const themeLabels: Record<ThemeMode, MessageKey> = {
  system: 'settings.appearance.themeSystem',
  light: 'settings.appearance.themeLight',
  dark: 'settings.appearance.themeDark',
};

export function homePageLabel(id: HomePage): MessageKey {
  if (id === 'first') return 'views.nav.firstHome';
  if (id === 'filters') return 'views.nav.filterHome';
  return `views.nav.${id}` as MessageKey;
}

interface PreferenceSummary {
  text: string;
  tone: 'normal';
}

export function usePreferenceSummaries(): { appearance: PreferenceSummary; navigation: PreferenceSummary } {
  const { t, preference, locale } = useI18n();
  const theme = useAppearanceStore((state) => state.theme);
  // The stored record (a live query, no request of its own); the default before it is there.
  const record = useEntityRecords('userPreferences')[0] as unknown as Record<string, unknown> | undefined;
  const focusMinutes = record?.defaultPomodoroMin ?? 25;
  const nav = useNavigationPrefs();
  return useMemo(() => {
    const language =
      preference === 'system'
        ? t('settings.summary.systemLanguage', { system: t(languageLabels.system), language: t(languageLabels[locale]) })
        : t(languageLabels[preference]);
    return {
      appearance: { text: t('settings.summary.appearance', { language, theme: t(themeLabels[theme]), count: String(focusMinutes) }), tone: 'normal' as const },
      navigation: { text: t('settings.summary.navigation', { home: t(homePageLabel(nav.homePage)), count: nav.pinned.length }), tone: 'normal' as const },
    };
  }, [t, preference, locale, theme, focusMinutes, nav.homePage, nav.pinned.length]);
}
