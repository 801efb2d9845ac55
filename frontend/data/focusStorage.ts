// What the focus page keeps on this device: the live note of a running session and the links
// from sessions to habits, in local storage; the session's wipe removes both with the other
// account keys.

import { readStorage, writeStorage } from '../ground/platform';

export const LIVE_NOTE_PREFIX = 'tovimar:focus-live-note:';
export const FOCUS_HABIT_LINKS_KEY = 'tovimar:focus-habit-links';

export function liveNoteKey(sessionId: string): string {
  return `${LIVE_NOTE_PREFIX}${sessionId}`;
}

export function readLiveNote(sessionId: string): string {
  return readStorage(liveNoteKey(sessionId)) ?? '';
}

export function writeLiveNote(sessionId: string, text: string): void {
  writeStorage(liveNoteKey(sessionId), text);
}

export function removeLiveNote(sessionId: string): void {
  writeStorage(liveNoteKey(sessionId), null);
}

/** The stored links from session id to habit id; a missing or unreadable value is empty, entries that are not texts are dropped. */
export function readHabitLinks(): Map<string, string> {
  const links = new Map<string, string>();
  const text = readStorage(FOCUS_HABIT_LINKS_KEY);
  if (!text) return links;
  let value: unknown = null;
  try {
    value = JSON.parse(text);
  } catch {
    // Unreadable: no links.
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return links;
  for (const [sessionId, habitId] of Object.entries(value)) {
    if (typeof habitId === 'string') links.set(sessionId, habitId);
  }
  return links;
}

/** Sets (or, with null, deletes) one session's habit link and stores the whole object. */
export function setHabitLink(sessionId: string, habitId: string | null): void {
  const links = readHabitLinks();
  if (habitId === null) links.delete(sessionId);
  else links.set(sessionId, habitId);
  // Object.fromEntries makes own data properties, so a key such as "__proto__" stays a key.
  writeStorage(FOCUS_HABIT_LINKS_KEY, JSON.stringify(Object.fromEntries(links)));
}
