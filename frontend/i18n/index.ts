export { isLanguagePreference, resolveLocale, type LanguagePreference, type Locale } from './locale';
export { isMessageKey, messagesEnUS, messagesZhCN, type MessageKey, type Messages } from './messages';
export { translate, translateIn, type MessageParams } from './translate';
export {
  ACCOUNT_LANGUAGE_PREFIX,
  accountLanguageKey,
  DEVICE_LANGUAGE_KEY,
  getLocale,
  LANGUAGE_KEY,
  useI18nStore,
  type I18nState,
  type LanguageRecord,
} from './store';
export { useI18n, type I18n } from './useI18n';
export { installDocumentLocale } from './document';
export { formatDate, formatMonthYear, formatWeekday } from './format';
