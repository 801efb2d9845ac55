// Colour texts the pickers accept: "#" and six hexadecimal digits.

const HEX_COLOR = /^#[0-9a-f]{6}$/i;

/** Whether a value is "#" and six hexadecimal digits. */
export function isHexColor(value: unknown): value is string {
  return typeof value === 'string' && HEX_COLOR.test(value);
}

export const DEFAULT_PICK_COLOR = '#5A4FD8';
