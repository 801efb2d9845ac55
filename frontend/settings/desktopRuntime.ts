// The desktop runtime loop's mount point: the sign-in gate restarts it for the current user on
// every change of session. The reminders module installs the real loop with
// `setDesktopRuntimeStarter`; until then starting does nothing.

export type DesktopRuntimeStarter = (userId: string) => () => void;

let starter: DesktopRuntimeStarter = () => () => undefined;

export function setDesktopRuntimeStarter(next: DesktopRuntimeStarter): void {
  starter = next;
}

/** Starts the loop for a user id ("" while signed out); returns its stop. */
export function startDesktopRuntime(userId: string): () => void {
  return starter(userId);
}
