// The keyboard model of a menu, apart from the DOM: which item a key moves the focus to.

/** What a key does in a menu of `count` items whose item `at` has the focus (-1: none). */
export type MenuKeyAction = { kind: 'focus'; index: number } | { kind: 'close' } | null;

/** ArrowDown and ArrowUp step with wrap-around, Home and End go to the ends, Escape closes; other keys do nothing. */
export function menuKeyAction(key: string, at: number, count: number): MenuKeyAction {
  if (key === 'Escape') return { kind: 'close' };
  if (count === 0) return null;
  switch (key) {
    case 'ArrowDown':
      return { kind: 'focus', index: at < 0 ? 0 : (at + 1) % count };
    case 'ArrowUp':
      return { kind: 'focus', index: at < 0 ? count - 1 : (at - 1 + count) % count };
    case 'Home':
      return { kind: 'focus', index: 0 };
    case 'End':
      return { kind: 'focus', index: count - 1 };
    default:
      return null;
  }
}
