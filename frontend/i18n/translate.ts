import { dictionaries, type MessageKey } from './messages';
import type { Locale } from './locale';
import { getLocale } from './store';

export type MessageParams = Readonly<Record<string, unknown>>;

const placeholder = /\{([A-Za-z0-9_]+)\}/g;

/**
 * The text of `key` in `locale`, with each {name} replaced by the text form of params[name].
 * A placeholder without a value (absent or null) stays as it is; an unknown key gives ''.
 * Only the dictionary's own keys count, so a key from outside can never reach built-in members.
 */
export function translateIn(locale: Locale, key: MessageKey, params?: MessageParams): string {
  const dictionary = dictionaries[locale];
  if (!Object.hasOwn(dictionary, key)) return '';
  const text = dictionary[key] ?? '';
  if (!params) return text;
  // One pass with a replacer: a value that itself looks like {x} or holds "$&" is taken literally.
  return text.replace(placeholder, (whole, name: string) => {
    if (!Object.hasOwn(params, name)) return whole;
    const value = params[name];
    return value === null || value === undefined ? whole : String(value);
  });
}

/** `translateIn` with the current locale; usable outside components. */
export function translate(key: MessageKey, params?: MessageParams): string {
  return translateIn(getLocale(), key, params);
}
