// What a focus session is linked to.

import type { FocusSessionRecord } from '../../ground/entities';

export interface FocusTarget {
  kind: 'task' | 'habit';
  id: string;
}

/** The target of a session: its task, else its stored habit link, else none. */
export function sessionTarget(session: Pick<FocusSessionRecord, 'id' | 'taskId'>, links: ReadonlyMap<string, string>): FocusTarget | null {
  if (session.taskId) return { kind: 'task', id: session.taskId };
  const habit = links.get(session.id);
  return habit ? { kind: 'habit', id: habit } : null;
}
