import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FocusSessionRecord } from '../../ground/entities';
import { FOCUS_HABIT_LINKS_KEY } from '../../data/focusStorage';
import type { HabitView } from '../../domain/habits';
import type { TaskView } from '../../domain/taskRules';
import { translate } from '../../i18n';
import { FocusPage } from './FocusPage';
import { useFocusController } from './useFocusController';

const T0 = new Date(2026, 2, 2, 9, 30).getTime();

const task = { id: 't1', title: 'Write report', completed: false, dueDate: '', dueLabel: '' } as unknown as TaskView;
const habit = { id: 'h1', name: 'Read', color: '#22AA66', archived: false } as unknown as HabitView;

function setup(props: { initialTaskId?: string } = {}) {
  let showPage: (shown: boolean) => void = () => undefined;
  const upserts: { id: string; fields: Record<string, unknown> }[] = [];
  let apply: (change: (list: FocusSessionRecord[]) => FocusSessionRecord[]) => void = () => undefined;
  const writes = {
    async upsertEntity(_type: string, id: string, fields: Record<string, unknown>) {
      upserts.push({ id, fields });
      apply((list) => {
        const old = list.find((s) => s.id === id);
        const next = { ...(old ?? { id, userId: 'u1', deletedAt: null }), ...fields } as FocusSessionRecord;
        return old ? list.map((s) => (s.id === id ? next : s)) : [...list, next];
      });
    },
    async deleteEntity(_type: string, id: string) {
      apply((list) => list.filter((s) => s.id !== id));
    },
  };
  function Harness() {
    const [sessions, setSessions] = useState<FocusSessionRecord[]>([]);
    apply = setSessions;
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    const controller = useFocusController({ sessions, userId: 'u1', writes: writes as any });
    // The controller lives above the pages, as in the shell: the page comes and goes with the route.
    const [shown, setShown] = useState(true);
    showPage = setShown;
    if (!shown) return null;
    return <FocusPage controller={controller} tasks={[task]} habits={[habit]} initialTaskId={props.initialTaskId ?? null} defaultPomodoroMinutes={25} />;
  }
  render(<Harness />);
  return { upserts, showPage: (shown: boolean) => act(() => showPage(shown)) };
}

const press = async (name: string) => {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name }));
  });
};

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe('focus page', () => {
  it('preselects a task chosen elsewhere and links the started session to it', async () => {
    const { upserts } = setup({ initialTaskId: 't1' });
    expect(screen.getByRole('button', { name: 'Write report' })).toBeTruthy();
    await press(translate('views.focus.start'));
    expect(upserts[0]!.fields).toMatchObject({ taskId: 't1', mode: 'pomodoro', plannedMinutes: 25, status: 'running' });
    expect(screen.getByRole('button', { name: translate('views.focus.pause') })).toBeTruthy();
    expect(screen.getByText(translate('views.focus.todayTimeline'))).toBeTruthy();
  });

  it('stores the habit chosen before the start as a link and leaves the task empty', async () => {
    const { upserts } = setup();
    await press(translate('views.nav.focus'));
    fireEvent.click(screen.getByRole('tab', { name: translate('views.nav.habits') }));
    fireEvent.click(screen.getByRole('option', { name: 'Read' }));
    await press(translate('views.focus.start'));
    expect(upserts[0]!.fields.taskId).toBeNull();
    expect(JSON.parse(localStorage.getItem(FOCUS_HABIT_LINKS_KEY)!)).toEqual({ [upserts[0]!.id]: 'h1' });
  });

  it.each([
    ['500', '180:00'],
    ['', '25:00'],
    ['7', '07:00'],
  ])('typing "%s" into the dial shows %s', async (typed, shown) => {
    setup();
    fireEvent.click(screen.getByTitle(translate('views.focus.customizeDuration')));
    const field = screen.getByRole('textbox', { name: translate('views.focus.customMinutes') });
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByTitle(translate('views.focus.customizeDuration')).textContent).toBe(shown);
  });

  it('a pomodoro that ends while another page is shown offers its completion and a break on return, once', async () => {
    const { upserts, showPage } = setup();
    await press(translate('views.focus.start'));
    showPage(false);
    await act(async () => vi.advanceTimersByTime(25 * 60_000 + 1_000));
    expect(upserts.at(-1)!.fields).toMatchObject({ status: 'completed' });
    showPage(true);
    expect(screen.getByRole('heading', { name: translate('views.focus.sessionComplete') })).toBeTruthy();
    expect(screen.getByRole('button', { name: translate('views.focus.startBreak') })).toBeTruthy();
    await press(translate('views.focus.skipBreak'));
    showPage(false);
    showPage(true);
    expect(screen.queryByRole('heading', { name: translate('views.focus.sessionComplete') })).toBeNull();
  });

  it('asks for a second press within 3 s before abandoning', async () => {
    const { upserts } = setup();
    await press(translate('views.focus.start'));
    vi.setSystemTime(T0 + 5 * 60_000);
    await press(translate('views.focus.abandonSession'));
    expect(screen.getByText(translate('views.focus.abandonConfirm'))).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(3_100));
    expect(screen.queryByText(translate('views.focus.abandonConfirm'))).toBeNull();
    await press(translate('views.focus.abandonSession'));
    expect(upserts).toHaveLength(1);
    await press(translate('views.focus.abandonSession'));
    expect(upserts[1]!.fields).toMatchObject({ status: 'abandoned', actualSeconds: 303 });
  });

  it.each([
    ['09:00', '09:00', 'views.focus.invalidTimeRange'],
    ['09:00', '09:31', 'views.focus.futureSession'],
  ] as const)('refuses a hand-logged session from %s to %s', async (start, end, error) => {
    const { upserts } = setup();
    await press(translate('views.focus.logSession'));
    fireEvent.change(screen.getByLabelText(translate('views.focus.startTime')), { target: { value: start } });
    fireEvent.change(screen.getByLabelText(translate('views.focus.endTime')), { target: { value: end } });
    await press(translate('views.focus.saveSession'));
    expect(screen.getByRole('alert').textContent).toBe(translate(error));
    expect(upserts).toEqual([]);
  });

  it('logs a session by hand and shows it in the history', async () => {
    const { upserts } = setup();
    await press(translate('views.focus.logSession'));
    await press(translate('views.focus.saveSession'));
    expect(upserts[0]!.fields).toMatchObject({ mode: 'stopwatch', status: 'completed', actualSeconds: 1500, taskId: null });
    expect(screen.getByText('09:05 - 09:30')).toBeTruthy();
  });
});
