/** The language the user chose: a fixed one, or whatever the device uses. */
export type LanguagePreference = 'system' | 'zh-CN' | 'en-US';

/** The dictionary in use and the locale of all date formatting. */
export type Locale = 'zh-CN' | 'en-US';

const preferences: readonly string[] = ['system', 'zh-CN', 'en-US'];

export function isLanguagePreference(value: unknown): value is LanguagePreference {
  return typeof value === 'string' && preferences.includes(value);
}

/** The browser's language tag, or '' where there is none. */
export function deviceLanguage(): string {
  return typeof navigator !== 'undefined' && typeof navigator.language === 'string' ? navigator.language : '';
}

/** "system" follows the device: any Chinese tag gives zh-CN, everything else en-US. */
export function resolveLocale(preference: LanguagePreference, device: string = deviceLanguage()): Locale {
  if (preference === 'system') return device.toLowerCase().startsWith('zh') ? 'zh-CN' : 'en-US';
  return preference;
}
