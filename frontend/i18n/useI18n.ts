import { useCallback } from 'react';
import type { LanguagePreference, Locale } from './locale';
import type { MessageKey } from './messages';
import { useI18nStore } from './store';
import { translateIn, type MessageParams } from './translate';

export interface I18n {
  preference: LanguagePreference;
  locale: Locale;
  isZh: boolean;
  isEn: boolean;
  setLanguage(preference: LanguagePreference): void;
  t(key: MessageKey, params?: MessageParams): string;
  intlLocale: Locale;
}

export function useI18n(): I18n {
  const preference = useI18nStore((s) => s.preference);
  const locale = useI18nStore((s) => s.locale);
  const setLanguage = useI18nStore((s) => s.setLanguage);
  const t = useCallback((key: MessageKey, params?: MessageParams) => translateIn(locale, key, params), [locale]);
  return { preference, locale, isZh: locale === 'zh-CN', isEn: locale === 'en-US', setLanguage, t, intlLocale: locale };
}
