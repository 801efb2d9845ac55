// The listen function that every page installs with setShellEventListener: registers the
// handler in the IPC object's callback registry and subscribes through the shell's built-in
// event operations.

import { shellIpc, type ShellIpc } from '../ground/shellIpc';
import type { ShellEventHandler, UnlistenFn } from './shellBridge';

export type ShellEventTarget = { kind: 'Any' } | { kind: 'Window'; label: string };

export interface ListenOptions {
  target?: string | ShellEventTarget;
}

function registry(): ShellIpc {
  const ipc = shellIpc();
  if (!ipc || typeof ipc.transformCallback !== 'function') {
    throw new Error('The desktop shell is not reachable from this page');
  }
  return ipc;
}

function resolveTarget(target: ListenOptions['target']): ShellEventTarget {
  if (typeof target === 'string') return { kind: 'Window', label: target };
  return target ?? { kind: 'Any' };
}

/** Subscribes `handler` to a shell event; resolves to an asynchronous unsubscribe function. */
export async function listenEvent<T>(
  event: string,
  handler: ShellEventHandler<T>,
  options?: ListenOptions,
): Promise<UnlistenFn> {
  const ipc = registry();
  const target = resolveTarget(options?.target);
  const callback = ipc.transformCallback((data) => handler(data as Parameters<ShellEventHandler<T>>[0]));
  let eventId: number;
  try {
    eventId = (await ipc.invoke('plugin:event|listen', {
      event,
      target: target.kind === 'Window' ? { kind: 'Window', label: target.label } : { kind: 'Any' },
      handler: callback,
    })) as number;
  } catch (error) {
    ipc.unregisterCallback(callback);
    throw error;
  }
  return async () => {
    ipc.unregisterCallback(callback);
    await ipc.invoke('plugin:event|unlisten', { event, eventId });
  };
}
