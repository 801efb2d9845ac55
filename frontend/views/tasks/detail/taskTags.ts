// Tag labels as the detail compares and orders them: "#" in front or not, case ignored.

import { bareTagName } from '../../../domain/taskRules';

/** The label without its leading "#". */
export const bareLabel = bareTagName;

/** Whether two labels name the same tag. */
export const sameLabel = (a: string, b: string): boolean => bareLabel(a).toLowerCase() === bareLabel(b).toLowerCase();

/** Moves `id` to the position of `over` in a copy of the order. */
export function moveLabel(order: readonly string[], id: string, over: string): string[] {
  const from = order.indexOf(id);
  const to = order.indexOf(over);
  if (from === -1 || to === -1 || from === to) return [...order];
  const next = [...order];
  next.splice(from, 1);
  next.splice(to, 0, id);
  return next;
}
