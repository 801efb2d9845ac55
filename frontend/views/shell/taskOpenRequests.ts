// Requests from outside the shell to open a task (a reminder card's "open"): the shell selects
// the task when it holds it. A request made while no shell listens is dropped.

const listeners = new Set<(taskId: string) => void>();

/** Asks the shell to show the task. */
export function requestTaskOpen(taskId: string): void {
  for (const listener of [...listeners]) listener(taskId);
}

/** Calls `listener` with every requested task id; returns the removal. */
export function subscribeTaskOpenRequests(listener: (taskId: string) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
