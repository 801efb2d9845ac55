// Record text as the views read it: a field that does not hold text reads as empty text.

/** The value when it is text, else "". */
export function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}
