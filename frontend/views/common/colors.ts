// Colours from records reach styles only through here: "#RRGGBB" or the fallback, never raw text.

const HEX_COLOR = /^#[0-9a-f]{6}$/i;

/** Whether a value is "#" and six hexadecimal digits. */
export function isHexColor(value: unknown): value is string {
  return typeof value === 'string' && HEX_COLOR.test(value);
}

/** The colour in upper case when valid, else the fallback. */
export function safeColor(value: unknown, fallback: string): string {
  return isHexColor(value) ? value.toUpperCase() : fallback;
}

/** "#RRGGBB" with an alpha of 0-1 as "#RRGGBBAA" (the colour already made safe). */
export function colorWithAlpha(color: string, alpha: number): string {
  const byte = Math.round(Math.min(1, Math.max(0, alpha)) * 255);
  return `${color}${byte.toString(16).padStart(2, '0').toUpperCase()}`;
}

export const NO_TAG_COLOR = '#8F959E';
export const DEFAULT_PICK_COLOR = '#5A4FD8';
