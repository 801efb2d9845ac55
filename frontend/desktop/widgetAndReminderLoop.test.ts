import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import type { FocusSessionRecord, TaskRecord } from '../ground/entities';
import { session as focusSession, task } from '../domain/testRecords';
import { useI18nStore } from '../i18n';
import { SNOOZE_MS, startWidgetAndReminderLoop, type RuntimeSource } from './widgetAndReminderLoop';
import type { ReminderStyle } from './reminderSchedule';
import { installFakeShell, removeFakeShell, type FakeShell } from './testing/fakeShell';

const NOW = Date.parse('2026-03-10T02:00:00.000Z');
const inMs = (ms: number) => new Date(NOW + ms).toISOString();

function fakeSource() {
  const state = {
    tasks: [] as TaskRecord[],
    sessions: [] as FocusSessionRecord[],
    style: 'card' as ReminderStyle,
    workspace: 'w1',
    onChange: null as null | (() => void),
    completed: [] as string[],
  };
  const source: RuntimeSource = {
    workspaceKey: () => state.workspace,
    readTasks: async () => state.tasks.map((t) => ({ ...t })),
    readFocusSessions: async () => state.sessions,
    readTask: async (_u, id) => state.tasks.find((t) => t.id === id),
    readReminderStyle: async () => state.style,
    watch: (_u, onChange) => {
      state.onChange = onChange;
      onChange();
      return () => {
        state.onChange = null;
      };
    },
    completeTask: async (id) => {
      state.completed.push(id);
      const t = state.tasks.find((x) => x.id === id);
      if (t) t.status = 'completed';
    },
  };
  return { state, source, change: () => state.onChange?.() };
}

describe('desktop runtime loop', () => {
  let shell: FakeShell;
  let stop: (() => void) | null = null;
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
    useI18nStore.getState().setLanguage('en-US');
    shell = installFakeShell();
    shell.answer('show_desktop_reminder_card', () => ({ fallback: false }));
  });
  afterEach(() => {
    stop?.();
    stop = null;
    removeFakeShell();
    vi.useRealTimers();
  });

  it('delivers a reminder once at its instant however often it recomputes', async () => {
    const { state, source, change } = fakeSource();
    state.tasks = [task({ id: 'a', title: 'Call', startAt: inMs(5000) })];
    stop = startWidgetAndReminderLoop('u1', source);
    for (let i = 0; i < 3; i++) {
      change();
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(shell.commands('show_desktop_reminder_card')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(2000);
    expect(shell.commands('show_desktop_reminder_card').map((a) => (a?.payload as { id: string }).id)).toEqual([`a:0:${NOW + 5000}`]);
    await vi.advanceTimersByTimeAsync(120000);
    expect(shell.commands('show_desktop_reminder_card')).toHaveLength(1);
  });

  it('re-arms only when the list or the style changes', async () => {
    const { state, source, change } = fakeSource();
    state.tasks = [task({ id: 'a', startAt: inMs(600000) })];
    const setTimer = vi.spyOn(globalThis, 'setTimeout');
    stop = startWidgetAndReminderLoop('u1', source);
    await vi.advanceTimersByTimeAsync(0);
    const armedOnce = setTimer.mock.calls.filter(([, delay]) => delay === 600000).length;
    change();
    await vi.advanceTimersByTimeAsync(0);
    expect(setTimer.mock.calls.filter(([, delay]) => delay === 600000).length).toBe(armedOnce);
    state.style = 'toast';
    change();
    await vi.advanceTimersByTimeAsync(600000);
    expect(shell.commands('show_task_reminder')).toHaveLength(1);
    expect(shell.commands('show_desktop_reminder_card')).toHaveLength(0);
    setTimer.mockRestore();
  });

  it('drops the reminders of a task completed before its instant', async () => {
    const { state, source, change } = fakeSource();
    state.tasks = [task({ id: 'a', startAt: inMs(10000) })];
    stop = startWidgetAndReminderLoop('u1', source);
    await vi.advanceTimersByTimeAsync(1000);
    state.tasks[0]!.status = 'completed';
    change();
    await vi.advanceTimersByTimeAsync(20000);
    expect(shell.commands('show_desktop_reminder_card')).toHaveLength(0);
  });

  it('completes a qualifying task and snoozes for 15 minutes as a notification', async () => {
    const { state, source } = fakeSource();
    state.tasks = [
      task({ id: 'a', title: 'Call', content: 'dial', startAt: inMs(-60000) }),
      task({ id: 'gone', status: 'abandoned' }),
      task({ id: 'theirs', userId: 'u2' }),
    ];
    stop = startWidgetAndReminderLoop('u1', source);
    await vi.advanceTimersByTimeAsync(0);
    for (const taskId of ['gone', 'theirs', 'missing', 'a']) shell.emit('tovimar://task-reminder-action', { taskId, action: 'complete' });
    await vi.advanceTimersByTimeAsync(0);
    expect(state.completed).toEqual(['a']);

    state.tasks[0]!.status = 'todo';
    shell.emit('tovimar://task-reminder-action', { taskId: 'a', action: 'snooze' });
    await vi.advanceTimersByTimeAsync(60000);
    shell.emit('tovimar://task-reminder-action', { taskId: 'a', action: 'snooze' }); // counted from here
    await vi.advanceTimersByTimeAsync(SNOOZE_MS - 1);
    expect(shell.commands('show_task_reminder')).toHaveLength(0);
    state.tasks[0]!.title = 'Call back';
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.commands('show_task_reminder')).toEqual([{ taskId: 'a', title: 'Call back', body: 'Today, 09:59\ndial' }]);
    await vi.advanceTimersByTimeAsync(SNOOZE_MS * 2);
    expect(shell.commands('show_task_reminder')).toHaveLength(1);
  });

  it('a task completed during its snooze is not shown again', async () => {
    const { state, source } = fakeSource();
    state.tasks = [task({ id: 'a' })];
    stop = startWidgetAndReminderLoop('u1', source);
    await vi.advanceTimersByTimeAsync(0);
    shell.emit('tovimar://task-reminder-action', { taskId: 'a', action: 'snooze' });
    state.tasks[0]!.status = 'completed';
    await vi.advanceTimersByTimeAsync(SNOOZE_MS);
    expect(shell.commands('show_task_reminder')).toHaveLength(0);
  });

  it('feeds the widget only when the signature changes, and a failing feed does not hold back reminders', async () => {
    const { state, source, change } = fakeSource();
    const today = inMs(3600000);
    state.tasks = [task({ id: 'a', startAt: today })];
    stop = startWidgetAndReminderLoop('u1', source);
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.commands('notify_desktop_widget')).toEqual([{ focusStatus: 'idle' }]);
    change();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.commands('notify_desktop_widget')).toHaveLength(1);
    state.sessions = [
      focusSession({ id: 'old', status: 'paused', startedAt: inMs(-7200000) }),
      focusSession({ id: 'new', status: 'running', startedAt: inMs(-60000) }),
    ];
    change();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.commands('notify_desktop_widget').at(-1)).toEqual({ focusStatus: 'running' });
    useI18nStore.getState().setLanguage('zh-CN');
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.commands('notify_desktop_widget')).toHaveLength(3);
    useI18nStore.getState().setLanguage('en-US');
    await vi.advanceTimersByTimeAsync(0);

    // The widget is gone: every feed fails, the new reminder is armed anyway.
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    shell.answer('notify_desktop_widget', () => {
      throw new Error('桌面小组件窗口不可用');
    });
    state.tasks.push(task({ id: 'b', startAt: inMs(120000) }));
    change();
    await vi.advanceTimersByTimeAsync(120000);
    expect(shell.commands('show_desktop_reminder_card').map((a) => (a?.payload as { taskId: string }).taskId)).toEqual(['b']);
    change();
    await vi.advanceTimersByTimeAsync(0);
    const sent = shell.commands('notify_desktop_widget').length;
    change();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.commands('notify_desktop_widget').length).toBe(sent + 1);
  });

  it('signed out: feeds "idle" once, listens to no actions, schedules nothing', async () => {
    const { source } = fakeSource();
    stop = startWidgetAndReminderLoop(null, source);
    await vi.advanceTimersByTimeAsync(180000);
    expect(shell.commands('notify_desktop_widget')).toEqual([{ focusStatus: 'idle' }]);
    expect(shell.listeners('tovimar://task-reminder-action')).toBe(0);
  });

  it('stops every timer and listener, and a changed workspace stops acting', async () => {
    const { state, source } = fakeSource();
    state.tasks = [task({ id: 'a', startAt: inMs(5000) }), task({ id: 'b', startAt: inMs(-1000) })];
    stop = startWidgetAndReminderLoop('u1', source);
    await vi.advanceTimersByTimeAsync(0);
    shell.emit('tovimar://task-reminder-action', { taskId: 'b', action: 'snooze' });
    expect(shell.listeners('tovimar://task-reminder-action')).toBe(1);
    stop();
    stop = null;
    await vi.advanceTimersByTimeAsync(SNOOZE_MS + 10000);
    expect(shell.commands('show_desktop_reminder_card')).toHaveLength(0);
    expect(shell.commands('show_task_reminder')).toHaveLength(0);
    expect(shell.listeners('tovimar://task-reminder-action')).toBe(0);

    const other = fakeSource();
    other.state.tasks = [task({ id: 'c', startAt: inMs(SNOOZE_MS + 20000) })];
    stop = startWidgetAndReminderLoop('u1', other.source);
    await vi.advanceTimersByTimeAsync(0);
    other.state.workspace = 'w2';
    await vi.advanceTimersByTimeAsync(20000);
    expect(shell.commands('show_desktop_reminder_card')).toHaveLength(0);
  });
});
