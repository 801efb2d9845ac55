// Record writes through the outbox and the live lists of the signed-in user's records, as the
// views read and write them.

import { useEffect, useState, useSyncExternalStore } from 'react';
import type { EntityRecordMap, EntityType } from '../ground/entities';
import { platform } from '../ground/platform';
import { db, liveQuery, subscribeDatabase, type LocalDatabase } from './localDatabase';
import { signedInUser, useCurrentUserId } from './sessionUser';
import { activeSyncEngine } from './syncEngine';

/** Queues an upsert of a synced record owned by the signed-in user; -> the mutation id. */
export function upsertEntity<T extends EntityType>(
  entityType: T,
  id: string,
  fields: Partial<EntityRecordMap[T]> | Record<string, unknown>,
): Promise<string> {
  let userId: string;
  try {
    userId = signedInUser('runtime.syncLogin');
  } catch (error) {
    return Promise.reject(error as Error);
  }
  return activeSyncEngine.enqueueMutation({ entityType, entityId: id, op: 'upsert', payload: { ...fields, userId } });
}

/** Queues a delete; like a write, it needs a signed-in user. */
export function deleteEntity(entityType: EntityType, id: string): Promise<string> {
  try {
    signedInUser('runtime.syncLogin');
  } catch (error) {
    return Promise.reject(error as Error);
  }
  return activeSyncEngine.enqueueMutation({ entityType, entityId: id, op: 'delete' });
}

// ---- hooks ----

const subscribeDb = (onChange: () => void): (() => void) => subscribeDatabase(() => onChange());
const readDb = (): LocalDatabase => db;

/** The signed-in workspace's local database, following its replacement. */
export function useCurrentDatabase(): LocalDatabase {
  return useSyncExternalStore(subscribeDb, readDb, readDb);
}

const subscribeOnline = (onChange: () => void): (() => void) => {
  const events = platform().windowEvents();
  events?.addEventListener('online', onChange);
  events?.addEventListener('offline', onChange);
  return () => {
    events?.removeEventListener('online', onChange);
    events?.removeEventListener('offline', onChange);
  };
};
const readOnline = (): boolean => platform().isOnline();

/** Whether the device is online, following its online and offline events. */
export function useOnline(): boolean {
  return useSyncExternalStore(subscribeOnline, readOnline, readOnline);
}

/** Whether a record is one of the user's live records shown by the views. */
export function isVisibleRecord(entityType: EntityType, record: Record<string, unknown>, userId: string): boolean {
  if (!userId || record.deletedAt) return false;
  if (entityType === 'userProfile') return record.id === userId;
  if (record.userId !== userId) return false;
  // A tag without a name cannot be shown or chosen; the server may still hold one.
  if (entityType === 'tag') return typeof record.name === 'string' && record.name.trim() !== '';
  return true;
}

const noRecords: never[] = [];

/** Whether a list from `useEntityRecords` is its table's first result or later, not the empty stand-in before it. */
export function hasFirstResult(records: readonly unknown[]): boolean {
  return records !== noRecords;
}

/** The live list of the signed-in user's live records of a type, in table key order. */
export function useEntityRecords<T extends EntityType>(entityType: T): EntityRecordMap[T][] {
  const database = useCurrentDatabase();
  const userId = useCurrentUserId();
  const [state, setState] = useState<{ key: unknown[]; records: EntityRecordMap[T][] }>({ key: [], records: [] });
  useEffect(() => {
    const table = database.entityTable(entityType);
    if (!userId || !table) return undefined;
    const key = [database, entityType, userId];
    const subscription = liveQuery(() => table.toArray()).subscribe({
      next: (all) =>
        setState({
          key,
          records: all.filter((record) => isVisibleRecord(entityType, record, userId)) as unknown as EntityRecordMap[T][],
        }),
      error: (error: unknown) => console.error('Tovimar local data subscription failed', error),
    });
    return () => subscription.unsubscribe();
  }, [database, entityType, userId]);
  const current = state.key[0] === database && state.key[1] === entityType && state.key[2] === userId;
  return userId && current ? state.records : noRecords;
}

