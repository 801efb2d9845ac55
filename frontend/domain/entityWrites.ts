// The two writes the planner rules make. The data layer supplies them (each queues the
// change for the server); tests supply recording fakes.

import type { EntityRecordMap, EntityType } from '../ground/entities';

export interface EntityWrites {
  upsertEntity<T extends EntityType>(type: T, id: string, fields: Partial<EntityRecordMap[T]>): Promise<unknown>;
  deleteEntity(type: EntityType, id: string): Promise<unknown>;
}

/** A live record of the user: not tombstoned and, when a user is given, owned by that user. */
export function isLiveRecord(record: { deletedAt?: string | null; userId?: string } | null | undefined, userId?: string): boolean {
  if (!record || record.deletedAt) return false;
  return userId === undefined || record.userId === userId;
}

/** Orders ISO instants by time (text as tie-break), so mixed forms such as "…00Z" and "…00.500Z" or offsets sort right. */
export function compareInstants(a: string | null | undefined, b: string | null | undefined): number {
  const ta = a ? Date.parse(a) : Number.NaN;
  const tb = b ? Date.parse(b) : Number.NaN;
  const fa = Number.isFinite(ta);
  const fb = Number.isFinite(tb);
  if (fa && fb && ta !== tb) return ta - tb;
  if (fa !== fb) return fa ? 1 : -1; // unreadable instants first
  const sa = a ?? '';
  const sb = b ?? '';
  return sa < sb ? -1 : sa > sb ? 1 : 0;
}

/** True when two instant texts name the same instant (both empty counts as equal). */
export function sameInstant(a: string | null | undefined, b: string | null | undefined): boolean {
  if (!a || !b) return !a && !b;
  if (a === b) return true;
  const ta = Date.parse(a);
  return Number.isFinite(ta) && ta === Date.parse(b);
}
