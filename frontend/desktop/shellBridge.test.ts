import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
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
