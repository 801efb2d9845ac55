import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import contract from '../../config/shell-commands.json';
import * as bridge from './shellBridge';
import { listenEvent } from './shellBridgeListen';

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

// A page IPC object like the shell's: invoke plus a callback registry the "shell" can call.
function installIpc(invoke: Invoke) {
  const callbacks = new Map<number, (data: unknown) => void>();
  let next = 1;
  const ipc = {
    invoke: vi.fn(invoke),
    transformCallback: (fn: (data: unknown) => void) => {
      callbacks.set(next, fn);
      return next++;
    },
    unregisterCallback: (id: number) => callbacks.delete(id),
    run: (id: number, data: unknown) => callbacks.get(id)?.(data),
    callbacks,
  };
  (globalThis as Record<string, unknown>).__TOVIMAR_IPC__ = ipc;
  return ipc;
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__TOVIMAR_IPC__;
});

describe('command wrappers', () => {
  let ipc: ReturnType<typeof installIpc>;
  beforeEach(() => {
    ipc = installIpc(async () => null);
  });

  it.each([
    [() => bridge.showMainWindow(), 'show_main_window', undefined],
    [() => bridge.setDesktopLocale('zh-CN'), 'set_desktop_locale', { locale: 'zh-CN' }],
    [() => bridge.setLaunchAtLogin(true), 'set_launch_at_login', { enabled: true }],
    [() => bridge.notifyDesktopWidget('running'), 'notify_desktop_widget', { focusStatus: 'running' }],
    [() => bridge.setWidgetOpacity(-2), 'set_widget_opacity', { opacity: 0 }],
    [() => bridge.setWidgetOpacity(7), 'set_widget_opacity', { opacity: 1 }],
    [() => bridge.setWidgetOpacity(0.5), 'set_widget_opacity', { opacity: 0.5 }],
    [() => bridge.setWidgetPinned(false), 'set_widget_pinned', { pinned: false }],
    [() => bridge.showDesktopTaskReminder('t', 'a', 'b'), 'show_task_reminder', { taskId: 't', title: 'a', body: 'b' }],
    [() => bridge.dismissDesktopReminderCard('c1'), 'dismiss_desktop_reminder_card', { id: 'c1' }],
    [() => bridge.reminderCardAction('c', 't', 'open'), 'reminder_card_action', { cardId: 'c', taskId: 't', action: 'open' }],
    [() => bridge.setReminderWindowHeight(120, 2), 'set_reminder_window_height', { height: 120, cardCount: 2 }],
    [() => bridge.checkForUpdates(), 'check_for_updates', { silent: false }],
    [() => bridge.checkForUpdates(true), 'check_for_updates', { silent: true }],
    [() => bridge.openTrustedReleaseUrl('https://x/'), 'open_trusted_release_url', { url: 'https://x/' }],
  ])('%#: sends its command with exactly its keys', async (call, command, args) => {
    await call();
    expect(ipc.invoke).toHaveBeenCalledTimes(1);
    const [sent, sentArgs] = ipc.invoke.mock.calls[0] ?? [];
    expect(sent).toBe(command);
    expect(sentArgs).toEqual(args);
  });

  it('getLaunchAtLogin rejects an answer that is not a boolean', async () => {
    installIpc(async () => 'yes');
    await expect(bridge.getLaunchAtLogin()).rejects.toThrow(
      new TypeError('The launch-at-login command returned an invalid value'),
    );
    installIpc(async () => true);
    await expect(bridge.getLaunchAtLogin()).resolves.toBe(true);
  });

  it('sendNativeToast resolves to the outcome and never rejects', async () => {
    installIpc(async () => null);
    await expect(bridge.sendNativeToast('a', 'b')).resolves.toBe(true);
    installIpc(async () => {
      throw 'no notification service';
    });
    await expect(bridge.sendNativeToast('a', 'b')).resolves.toBe(false);
  });

  it('openTrustedReleaseUrl resolves to nothing and passes the shell error on', async () => {
    await expect(bridge.openTrustedReleaseUrl('https://x/')).resolves.toBeUndefined();
    installIpc(async () => {
      throw 'not trusted';
    });
    await expect(bridge.openTrustedReleaseUrl('https://x/')).rejects.toBe('not trusted');
  });
});

type ArgType = 'string' | 'boolean' | 'number' | 'unsigned' | 'string?' | 'boolean?' | 'reminderCard';
interface CommandSpec {
  name: string;
  async: boolean;
  args: { key: string; type: ArgType }[];
}
const commands = contract.commands as CommandSpec[];

const isText = (value: unknown): boolean => typeof value === 'string';

/** Whether a value sent for an argument is what the shell reads for its type. */
function fitsType(value: unknown, type: ArgType): boolean {
  switch (type) {
    case 'string':
      return isText(value);
    case 'boolean':
      return typeof value === 'boolean';
    case 'number':
      return typeof value === 'number' && Number.isFinite(value);
    case 'unsigned':
      return Number.isSafeInteger(value) && (value as number) >= 0;
    case 'string?':
      return value === undefined || value === null || isText(value);
    case 'boolean?':
      return value === undefined || value === null || typeof value === 'boolean';
    case 'reminderCard': {
      const card = value as Record<string, unknown> | null;
      return typeof card === 'object' && card !== null && ['id', 'taskId', 'title', 'body'].every((key) => isText(card[key]));
    }
  }
}

const card: bridge.ReminderCardPayload = { id: 'c', taskId: 't', title: 'x', body: '' };

// One call of each wrapper, by the command it stands for.
const wrapperCalls: [string, () => Promise<unknown>][] = [
  ['show_main_window', () => bridge.showMainWindow()],
  ['set_desktop_locale', () => bridge.setDesktopLocale('en-US')],
  ['get_launch_at_login', () => bridge.getLaunchAtLogin()],
  ['set_launch_at_login', () => bridge.setLaunchAtLogin(true)],
  ['toggle_desktop_widget', () => bridge.toggleDesktopWidget()],
  ['get_desktop_widget', () => bridge.getDesktopWidget()],
  ['notify_desktop_widget', () => bridge.notifyDesktopWidget('idle')],
  ['set_widget_opacity', () => bridge.setWidgetOpacity(0.4)],
  ['set_widget_pinned', () => bridge.setWidgetPinned(true)],
  ['get_widget_pinned', () => bridge.getWidgetPinned()],
  ['show_task_reminder', () => bridge.showDesktopTaskReminder('t', 'a', 'b')],
  ['show_native_notification', () => bridge.sendNativeToast('a', 'b')],
  ['show_desktop_reminder_card', () => bridge.showDesktopReminderCard(card)],
  ['show_desktop_reminder_card', () => bridge.showDesktopReminderCard(card, 'body')],
  ['dismiss_desktop_reminder_card', () => bridge.dismissDesktopReminderCard('c')],
  ['list_desktop_reminder_cards', () => bridge.listDesktopReminderCards()],
  ['reminder_card_action', () => bridge.reminderCardAction('c', 't', 'open')],
  ['set_reminder_window_height', () => bridge.setReminderWindowHeight(80.5, 2)],
  ['check_for_updates', () => bridge.checkForUpdates()],
  ['open_trusted_release_url', () => bridge.openTrustedReleaseUrl('https://x/')],
];

// Commands the shell answers that no page calls (the shell's own tests and automation ask them).
const shellOnly = ['get_main_window_state', 'get_reminder_card_geometry'];

/** Every command name the page's sources pass to invokeShellCommand as a literal. */
function invokedNames(): string[] {
  const root = resolve(import.meta.dirname, '..');
  const names: string[] = [];
  const walk = (dir: string): void => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) {
        for (const match of readFileSync(path, 'utf8').matchAll(/invokeShellCommand(?:<[^>(]*>)?\(\s*'([^']*)'/g)) names.push(match[1] as string);
      }
    }
  };
  walk(root);
  return names;
}

describe('the command contract', () => {
  const declared = new Map(commands.map((spec) => [spec.name, spec]));

  it('declares each command once, and the page has a wrapper for each it calls and for nothing else', () => {
    expect(declared.size).toBe(commands.length);
    expect([...new Set(wrapperCalls.map(([name]) => name)), ...shellOnly].sort()).toEqual([...declared.keys()].sort());
    const invoked = invokedNames();
    expect(invoked.length).toBeGreaterThanOrEqual(declared.size - shellOnly.length);
    expect(invoked.filter((name) => !declared.has(name))).toEqual([]);
  });

  it.each(wrapperCalls)('%s: the wrapper sends its command with the declared argument shapes', async (name, call) => {
    const ipc = installIpc(async () => null);
    await call().catch(() => undefined);
    expect(ipc.invoke).toHaveBeenCalledTimes(1);
    const [sent, sentArgs] = ipc.invoke.mock.calls[0] ?? [];
    expect(sent).toBe(name);
    const spec = declared.get(name)!;
    const args = sentArgs ?? {};
    const keys = new Set(spec.args.map((arg) => arg.key));
    expect(Object.keys(args).filter((key) => !keys.has(key))).toEqual([]);
    for (const arg of spec.args) expect({ key: arg.key, fits: fitsType(args[arg.key], arg.type) }).toEqual({ key: arg.key, fits: true });
  });
});

describe('shell detection', () => {
  it('needs an IPC object with invoke', () => {
    expect(bridge.isDesktopShell()).toBe(false);
    (globalThis as Record<string, unknown>).__TOVIMAR_IPC__ = {};
    expect(bridge.isDesktopShell()).toBe(false);
    installIpc(async () => null);
    expect(bridge.isDesktopShell()).toBe(true);
  });
});

describe('events', () => {
  it('without a listen function a subscription does nothing', async () => {
    vi.resetModules();
    const fresh = await import('./shellBridge');
    const handler = vi.fn();
    const unlisten = await fresh.listenShellEvent('tovimar://widget-update', handler);
    expect(handler).not.toHaveBeenCalled();
    await unlisten();
  });

  it('listenEvent subscribes with the target and unsubscribes by listener id', async () => {
    const ipc = installIpc(async (command) => (command === 'plugin:event|listen' ? 42 : null));
    const seen: unknown[] = [];
    const unlisten = await listenEvent('e', (event) => seen.push(event.payload));
    await listenEvent('e', () => undefined, { target: 'main' });
    await listenEvent('e', () => undefined, { target: { kind: 'Window', label: 'desktop-widget' } });
    const listens = ipc.invoke.mock.calls.filter(([c]) => c === 'plugin:event|listen').map(([, a]) => a);
    expect(listens.map((a) => a?.target)).toEqual([
      { kind: 'Any' },
      { kind: 'Window', label: 'main' },
      { kind: 'Window', label: 'desktop-widget' },
    ]);
    const callback = listens[0]?.handler as number;
    ipc.run(callback, { event: 'e', id: 42, payload: 'hello' });
    expect(seen).toEqual(['hello']);
    await unlisten();
    expect(ipc.invoke).toHaveBeenLastCalledWith('plugin:event|unlisten', { event: 'e', eventId: 42 });
    expect(ipc.callbacks.has(callback)).toBe(false);
  });

  it('event wrappers hand the payload (or its task id) to the callback', async () => {
    const ipc = installIpc(async () => 1);
    bridge.setShellEventListener(listenEvent);
    const opened = vi.fn();
    const updates = vi.fn();
    await bridge.onDesktopTaskReminderOpen(opened);
    await bridge.onDesktopWidgetUpdate(updates);
    const ids = ipc.invoke.mock.calls.map(([, a]) => a?.handler as number);
    ipc.run(ids[0] ?? 0, { event: 'tovimar://task-reminder-open', id: 1, payload: { taskId: 't9' } });
    ipc.run(ids[1] ?? 0, { event: 'tovimar://widget-update', id: 1, payload: 'paused' });
    expect(opened).toHaveBeenCalledWith('t9');
    expect(updates).toHaveBeenCalledWith('paused');
  });

  it('the sleep item raises exactly one window event per shell event', async () => {
    const ipc = installIpc(async () => 7);
    bridge.setShellEventListener(listenEvent);
    const onSleep = vi.fn();
    window.addEventListener(bridge.sleepArchiveEvent, onSleep);
    await bridge.installShellMainListeners();
    const [command, args] = ipc.invoke.mock.calls[0] ?? [];
    expect(command).toBe('plugin:event|listen');
    expect(args?.event).toBe('tovimar://toggle-sleep');
    ipc.run(args?.handler as number, { event: 'tovimar://toggle-sleep', id: 7, payload: null });
    expect(onSleep).toHaveBeenCalledTimes(1);
    window.removeEventListener(bridge.sleepArchiveEvent, onSleep);
  });
});
