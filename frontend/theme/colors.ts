// Colour texts: parsing to "#RRGGBB" and reading channels. Every colour that reaches a style
// goes through here first, so a record or a file can never put anything but six hex digits
// into a gradient, an rgba text or a CSS variable.

const HEX6 = /^#[0-9a-f]{6}$/i;
const HEX_LOOSE = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i;

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

/**
 * "#RRGGBB" in upper case, or null. Strict (record colours): "#" and six hex digits, blanks
 * around allowed. Loose (typed and imported colours): three or six digits, the "#" optional.
 */
export function parseHexColor(value: unknown, form: 'strict' | 'loose' = 'strict'): string | null {
  if (typeof value !== 'string') return null;
  const text = value.trim();
  if (form === 'strict') return HEX6.test(text) ? text.toUpperCase() : null;
  const digits = HEX_LOOSE.exec(text)?.[1];
  if (!digits) return null;
  return `#${(digits.length === 3 ? [...digits].map((d) => d + d).join('') : digits).toUpperCase()}`;
}

/** A colour from a record as "#RRGGBB" (strict form), or the caller's fallback. */
export function normalizeHex(value: unknown, fallback: string): string {
  return parseHexColor(value) ?? fallback;
}

/** "#RRGGBB" in upper case for 3 or 6 hex digits (with or without "#", blanks around allowed); null otherwise. */
export function normalizeHexColor(text: unknown): string | null {
  return parseHexColor(text, 'loose');
}

/** Whether a value is exactly "#" and six hexadecimal digits (no blanks), as the pickers store it. */
export function isHexColor(value: unknown): value is string {
  return typeof value === 'string' && HEX6.test(value);
}

const PARSE_FALLBACK: Rgb = Object.freeze({ r: 94, g: 155, b: 242 });

/**
 * Channels of "#rgb" or "#rrggbb" (other lengths padded with 0 and cut to six); unparsable
 * text gives the fallback, a blue unless given.
 */
export function hexToRgb(text: string, fallback: Rgb = PARSE_FALLBACK): Rgb {
  let digits = String(text ?? '').trim().replace(/^#/, '').trim();
  if (digits.length === 3) digits = digits.replace(/./g, (c) => c + c);
  digits = digits.padEnd(6, '0').slice(0, 6);
  if (!/^[0-9a-f]{6}$/i.test(digits)) return { ...fallback };
  return {
    r: parseInt(digits.slice(0, 2), 16),
    g: parseInt(digits.slice(2, 4), 16),
    b: parseInt(digits.slice(4, 6), 16),
  };
}
