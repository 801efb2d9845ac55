// Record writes through the outbox and the live lists of the signed-in user's records, as the
// views read and write them.

import { startTransition, useEffect, useState, useSyncExternalStore } from 'react';
import type { EntityRecordMap, EntityType } from '../ground/entities';
import { platform } from '../ground/platform';
import { liveEntityRecords } from './liveQueries';
import { db, subscribeDatabase, type LocalDatabase } from './localDatabase';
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

export { isVisibleRecord } from './liveQueries';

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
    if (!userId || !database.entityTable(entityType)) return undefined;
    const key = [database, entityType, userId];
    // A new list renders as a transition: the render of thousands of records yields to input
    // and to the database's own events, so a burst of writes is not held up by the lists it changes.
    return liveEntityRecords(database, entityType, userId).subscribe((records) =>
      startTransition(() => setState({ key, records: records as EntityRecordMap[T][] })),
    );
  }, [database, entityType, userId]);
  const current = state.key[0] === database && state.key[1] === entityType && state.key[2] === userId;
  return userId && current ? state.records : noRecords;
}

