import { getLocale } from './store';

const MAX_FORMATTERS = 64;
const formatters = new Map<string, Intl.DateTimeFormat>();

function formatter(options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const locale = getLocale();
  const key = `${locale}:${JSON.stringify(options)}`;
  let found = formatters.get(key);
  if (!found) {
    // Options are open-ended, so the cache is bounded by starting over rather than growing.
    if (formatters.size >= MAX_FORMATTERS) formatters.clear();
    found = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, found);
  }
  return found;
}

/** Formats in the current locale's conventions with a cached formatter. */
export function formatDate(date: Date | number, options: Intl.DateTimeFormatOptions = {}): string {
  return formatter(options).format(date);
}

export function formatWeekday(date: Date | number, style: 'long' | 'short' | 'narrow' = 'short'): string {
  return formatDate(date, { weekday: style });
}

export function formatMonthYear(date: Date | number): string {
  return formatDate(date, { year: 'numeric', month: 'long' });
}

/** The number of cached formatters. */
export function cachedFormatterCount(): number {
  return formatters.size;
}
