// Test support: a page's shell as the bridge sees it. Commands are recorded and answered by
// per-command handlers; events are delivered to the page's subscriptions by name.

import { vi } from 'vitest';
import { setShellEventListener, type ShellEventHandler } from '../shellBridge';

export type CommandHandler = (args: Record<string, unknown> | undefined) => unknown;

export interface FakeShell {
  calls: { command: string; args: Record<string, unknown> | undefined }[];
  answer(command: string, handler: CommandHandler): void;
  emit(event: string, payload: unknown): void;
  listeners(event: string): number;
  commands(name: string): (Record<string, unknown> | undefined)[];
}

export function installFakeShell(): FakeShell {
  const handlers = new Map<string, CommandHandler>();
  const subscriptions = new Map<string, Set<ShellEventHandler<unknown>>>();
  const calls: FakeShell['calls'] = [];
  let id = 1;
  (globalThis as Record<string, unknown>).__TOVIMAR_IPC__ = {
    invoke: vi.fn(async (command: string, args?: Record<string, unknown>) => {
      calls.push({ command, args });
      const handler = handlers.get(command);
      return handler ? handler(args) : null;
    }),
    transformCallback: () => 0,
    unregisterCallback: () => undefined,
  };
  setShellEventListener(async <T,>(event: string, handler: ShellEventHandler<T>) => {
    const set = subscriptions.get(event) ?? new Set();
    set.add(handler as ShellEventHandler<unknown>);
    subscriptions.set(event, set);
    return () => {
      set.delete(handler as ShellEventHandler<unknown>);
    };
  });
  return {
    calls,
    answer: (command, handler) => handlers.set(command, handler),
    emit: (event, payload) => {
      for (const handler of [...(subscriptions.get(event) ?? [])]) handler({ event, id: id++, payload });
    },
    listeners: (event) => subscriptions.get(event)?.size ?? 0,
    commands: (name) => calls.filter((c) => c.command === name).map((c) => c.args),
  };
}

export function removeFakeShell(): void {
  delete (globalThis as Record<string, unknown>).__TOVIMAR_IPC__;
}
