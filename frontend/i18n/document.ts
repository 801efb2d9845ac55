import { platform } from '../ground/platform';
import type { MessageKey } from './messages';
import { accountLanguageKey, DEVICE_LANGUAGE_KEY, LANGUAGE_KEY, parseLanguageRecord, useI18nStore } from './store';
import { translateIn } from './translate';

/**
 * Binds the page's language and title to the locale, and follows the device language and the
 * choices other windows make. Returns the function that undoes the binding.
 */
export function installDocumentLocale(titleKey: MessageKey): () => void {
  const apply = (): void => {
    const { locale } = useI18nStore.getState();
    document.documentElement.lang = locale === 'zh-CN' ? 'zh-CN' : 'en';
    document.title = translateIn(locale, titleKey);
  };

  const onLanguageChange = (): void => useI18nStore.getState().refreshLocale();

  const onStorage = (event: StorageEvent): void => {
    if (event.storageArea !== null && event.storageArea !== platform().localStorage()) return;
    const { scope, acceptCloudLanguage, reloadDeviceCopy } = useI18nStore.getState();
    if (scope !== null) {
      if (event.key !== accountLanguageKey(scope)) return;
      const record = parseLanguageRecord(event.newValue);
      if (record) acceptCloudLanguage(scope, record);
      return;
    }
    if (event.key === null || event.key === LANGUAGE_KEY || event.key === DEVICE_LANGUAGE_KEY) reloadDeviceCopy();
  };

  apply();
  const unsubscribe = useI18nStore.subscribe((state, previous) => {
    if (state.locale !== previous.locale) apply();
  });
  window.addEventListener('languagechange', onLanguageChange);
  window.addEventListener('storage', onStorage);
  return () => {
    unsubscribe();
    window.removeEventListener('languagechange', onLanguageChange);
    window.removeEventListener('storage', onStorage);
  };
}
