// The sync status line: conflicts first, then changes waiting (also when offline), else synced.

import { useEffect, useState, useSyncExternalStore } from 'react';
import { db, liveQuery, subscribeDatabase, type LocalDatabase } from '../../data/localDatabase';
import { platform } from '../../ground/platform';
import { useI18n, type MessageKey } from '../../i18n';

export interface SyncCounts {
  pending: number;
  conflicts: number;
}

/** The label's key and count for the outbox counts and the online flag. */
export function syncStatus(counts: SyncCounts, online: boolean): { key: MessageKey; count?: number } {
  if (counts.conflicts > 0) return { key: 'app.sync.conflicts', count: counts.conflicts };
  if (!online || counts.pending > 0) return { key: 'app.sync.pending', count: counts.pending };
  return { key: 'app.sync.online' };
}

function subscribeOnline(onChange: () => void): () => void {
  const events = platform().windowEvents();
  events?.addEventListener('online', onChange);
  events?.addEventListener('offline', onChange);
  return () => {
    events?.removeEventListener('online', onChange);
    events?.removeEventListener('offline', onChange);
  };
}
const readOnline = (): boolean => platform().isOnline();

const subscribeDb = (onChange: () => void): (() => void) => subscribeDatabase(() => onChange());
const readDb = (): LocalDatabase => db;

export function useSyncStatusLabel(userId: string): string {
  const { t } = useI18n();
  const database = useSyncExternalStore(subscribeDb, readDb, readDb);
  const online = useSyncExternalStore(subscribeOnline, readOnline, readOnline);
  const [counts, setCounts] = useState<SyncCounts>({ pending: 0, conflicts: 0 });
  useEffect(() => {
    if (!userId) return undefined;
    const subscription = liveQuery(() => database.outbox.toArray()).subscribe({
      next: (entries) => {
        let pending = 0;
        let conflicts = 0;
        for (const entry of entries) {
          if (entry.status === 'pending') pending += 1;
          else if (entry.status === 'conflict' || entry.status === 'failed') conflicts += 1;
        }
        setCounts((old) => (old.pending === pending && old.conflicts === conflicts ? old : { pending, conflicts }));
      },
      error: (error: unknown) => console.error('Tovimar sync status subscription failed', error),
    });
    return () => subscription.unsubscribe();
  }, [database, userId]);
  const status = syncStatus(counts, online);
  return t(status.key, status.count === undefined ? undefined : { count: status.count });
}
