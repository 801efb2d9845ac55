// The sync status line: conflicts first, then changes waiting (also when offline), else synced.

import { useEffect, useState } from 'react';
import { useCurrentDatabase, useOnline } from '../../data/entityAccess';
import { liveQuery } from '../../data/localDatabase';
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

export function useSyncStatusLabel(userId: string): string {
  const { t } = useI18n();
  const database = useCurrentDatabase();
  const online = useOnline();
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
