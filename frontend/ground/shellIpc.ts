// The IPC object the shell puts into every page, found once here for every module that talks
// to the shell: present (and offering invoke) only inside the shell.

export interface ShellIpc {
  invoke(command: string, args?: Record<string, unknown>, options?: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (data: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

/** The page's IPC object, or null outside the shell. */
export function shellIpc(): ShellIpc | null {
  const ipc = (globalThis as { __TOVIMAR_IPC__?: Partial<ShellIpc> }).__TOVIMAR_IPC__;
  return ipc && typeof ipc.invoke === 'function' ? (ipc as ShellIpc) : null;
}
