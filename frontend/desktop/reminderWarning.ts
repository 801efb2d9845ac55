// The last failure to show a reminder card, in the main window's memory only, for the
// reminder settings to explain why cards are not shown.

export interface ReminderWarning {
  at: number;
  reason: string;
}

let current: ReminderWarning | null = null;
const listeners = new Set<() => void>();

/** Sets the warning (now, reason) or clears it (null); every call notifies the listeners. */
export function setReminderWarning(reason: string | null): void {
  current = reason === null ? null : { at: Date.now(), reason };
  for (const listener of [...listeners]) listener();
}

export function getReminderWarning(): ReminderWarning | null {
  return current;
}

/** -> the function that removes the listener. */
export function subscribeReminderWarning(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
