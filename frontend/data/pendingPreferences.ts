// Preference changes saved on this device but not yet sent, one local-storage entry per
// workspace; the session's wipe removes them with the other account keys.

import { readStorage, writeStorage } from '../ground/platform';

export const PENDING_PREFERENCES_PREFIX = 'tovimar-pending-preferences:';

function pendingKey(workspaceKey: string): string {
  return `${PENDING_PREFERENCES_PREFIX}${workspaceKey}`;
}

/** The preference changes of a workspace not yet sent; {} when none or unreadable. */
export function readPendingPreferences(workspaceKey: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(readStorage(pendingKey(workspaceKey)) ?? 'null');
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** Stores the changes not yet sent; none removes the key. */
export function writePendingPreferences(workspaceKey: string, changes: Record<string, unknown>): void {
  // Unavailable storage: the changes are sent with the next save.
  writeStorage(pendingKey(workspaceKey), Object.keys(changes).length === 0 ? null : JSON.stringify(changes));
}
