import { describe, expect, it } from 'vitest';
import { breakdownSeries, defaultStatsCanvas, dragTo, generatedStatsTitle, heatLevel, heatmapWeeks, kpiValue, moveTile, newStatsWidget, normalizeStatsCanvas, perDaySeries, pushUndo, shownStatsTitle, windowDays, withType, type StatsContext } from './statsModel';
import { translate } from '../../i18n';

// Tests run in a fixed zone (the suite's default); dates are built from local parts.
const now = new Date(2026, 2, 10, 15, 0);
const at = (day: number, hour = 12) => new Date(2026, 2, day, hour).toISOString();

function ctx(extra: Partial<StatsContext> = {}): StatsContext {
  return { tasks: [], habits: [], focusLogs: [], customLists: [], checkins: [], now, ...extra };
}

describe('canvas normalisation', () => {
  it('keeps the first of two tiles with one id, drops unknown kinds, and mends bad fields', () => {
    const canvas = normalizeStatsCanvas([
      { id: 'a', type: 'bar', metric: 'habit_checkins', title: 'x'.repeat(60), color: '#112233', span: 2, range: 30 },
      { id: 'a', type: 'kpi' },
      { id: 'b', type: 'pie' },
      { id: 'c', type: 'kpi', metric: 'nope', title: '   ', color: 'red', span: 3, range: 14 },
      'junk',
      null,
      { type: 'donut' },
    ]);
    expect(canvas).toEqual([
      { id: 'a', type: 'bar', metric: 'habit_checkins', title: 'x'.repeat(40), color: '#112233', span: 2, range: 7 },
      { id: 'c', type: 'kpi', metric: 'focus_week', title: generatedStatsTitle({ id: 'c', type: 'kpi', metric: 'focus_week' }), color: '#2DBE60', span: 1 },
    ]);
  });

  it.each([[null], [{}], ['[]'], [undefined]])('is none for %j', (value) => expect(normalizeStatsCanvas(value)).toBeNull());

  it('accepts an empty canvas and leaves the default canvas as it is', () => {
    expect(normalizeStatsCanvas([])).toEqual([]);
    expect(normalizeStatsCanvas(defaultStatsCanvas())).toEqual(defaultStatsCanvas());
    expect(defaultStatsCanvas().map((w) => w.id)).toEqual(['kpi-focus', 'kpi-tasks', 'kpi-habits', 'bar-focus', 'donut-tasks', 'heat-habits']);
  });

  it('stores generated titles in Chinese and shows them in the current locale; own titles stay', () => {
    const tile = newStatsWidget('donut', 0);
    expect(tile).toMatchObject({ type: 'donut', metric: 'task_completion_rate', color: '#2DBE60', span: 1 });
    expect(tile.id).toMatch(/^w-0-[0-9a-z]{4}$/);
    expect(shownStatsTitle(tile, 'en-US')).toBe(generatedStatsTitle(tile, 'en-US'));
    expect(shownStatsTitle({ ...tile, title: 'Mine' }, 'en-US')).toBe('Mine');
    expect(generatedStatsTitle(tile)).not.toBe(generatedStatsTitle(tile, 'en-US'));
  });

  it('keeps a metric the new kind has, and only a bar carries a range', () => {
    const bar = newStatsWidget('bar');
    expect(withType(bar, 'heatmap')).not.toHaveProperty('range');
    expect(withType(bar, 'heatmap').metric).toBe('focus_minutes');
    expect(withType(bar, 'kpi').metric).toBe('focus_week');
    expect(withType(withType(bar, 'heatmap'), 'bar').range).toBe(7);
  });

  it('keeps thirty undo steps and moves tiles without passing the ends', () => {
    let stack: ReturnType<typeof defaultStatsCanvas>[] = [];
    for (let i = 0; i < 35; i += 1) stack = pushUndo(stack, [newStatsWidget('kpi', i)]);
    expect(stack).toHaveLength(30);
    expect(stack[0]![0]!.id.startsWith(`w-${(5).toString(36)}-`)).toBe(true);
    const canvas = defaultStatsCanvas();
    expect(moveTile(canvas, 'kpi-focus', -1).map((w) => w.id)).toEqual(canvas.map((w) => w.id));
    expect(moveTile(canvas, 'kpi-focus', 1).map((w) => w.id).slice(0, 2)).toEqual(['kpi-tasks', 'kpi-focus']);
    expect(dragTo(canvas, 'heat-habits', 'kpi-focus').map((w) => w.id)[0]).toBe('heat-habits');
  });
});

describe('series', () => {
  const days = windowDays(3, now); // 8, 9, 10 March

  it.each([
    ['focus_minutes', ctx({ focusLogs: [{ durationMinutes: 25, timestamp: at(9) }, { durationMinutes: 20.4, timestamp: at(9, 20) }, { durationMinutes: 50, timestamp: at(1) }] }), [0, 45, 0]],
    ['habit_checkins', ctx({ checkins: [{ habitId: 'h', checkinDate: '2026-03-10', count: 1 }, { habitId: 'h', checkinDate: '2026-03-10', count: 2 }, { habitId: 'g', checkinDate: '2026-03-10', count: 0 }, { habitId: 'g', checkinDate: '2026-03-08', count: 1 }] }), [1, 0, 1]],
    ['tasks_completed', ctx({ tasks: [{ id: 'a', completed: true, dueDate: '2026-03-11', listId: 'inbox' }, { id: 'b', completed: true, dueDate: '2026-03-09', listId: 'inbox' }, { id: 'c', completed: true, dueDate: '', listId: 'inbox' }] }), [0, 1, 0]],
    ['task_completion_rate', ctx({ tasks: [{ id: 'a', completed: true, dueDate: '2026-03-10', listId: 'x' }, { id: 'b', completed: false, dueDate: '2026-03-10', listId: 'x' }, { id: 'c', completed: false, dueDate: '2026-03-10', listId: 'x' }] }), [0, 0, 33]],
  ])('%s per day', (metric, context, expected) => {
    expect(perDaySeries(metric, days, context)).toEqual(expected);
  });

  it('breaks focus down by the list of its task, with free focus and the inbox', () => {
    const context = ctx({
      tasks: [{ id: 't1', completed: false, dueDate: '', listId: 'l1' }, { id: 't2', completed: false, dueDate: '', listId: 'inbox' }],
      customLists: [{ id: 'l1', name: 'Work', color: '#112233' }],
      focusLogs: [{ taskId: 't1', durationMinutes: 30, timestamp: at(9) }, { durationMinutes: 10, timestamp: at(9) }, { taskId: 'gone', durationMinutes: 5, timestamp: at(9) }, { taskId: 't2', durationMinutes: 20, timestamp: at(9) }],
    });
    expect(breakdownSeries({ metric: 'focus_by_project', color: '#ABCDEF' }, context)).toEqual([
      { label: 'Work', value: 30, color: '#112233' },
      { label: translate('views.stats.inbox'), value: 20, color: '#7C8AA5' },
      { label: translate('views.focus.freeFocus'), value: 15, color: '#ABCDEF' },
    ]);
    expect(breakdownSeries({ metric: 'task_completion_rate', color: '#ABCDEF' }, context).map((s) => s.value)).toEqual([0, 2]);
  });

  it.each([
    ['focus_week', ctx({ focusLogs: [{ durationMinutes: 60, timestamp: at(4) }, { durationMinutes: 30, timestamp: at(10) }, { durationMinutes: 600, timestamp: at(3) }] }), '1.5'],
    ['habit_streak', ctx({ habits: [{ completedToday: true, streak: 3 }, { completedToday: false, streak: 9 }] }), '9'],
    ['habits_today', ctx({ habits: [{ completedToday: true, streak: 3 }, { completedToday: false, streak: 9 }] }), '1'],
    ['habit_streak', ctx(), '0'],
  ])('card %s', (metric, context, value) => {
    expect(kpiValue(metric, context).value).toBe(value);
  });

  it.each([
    [null, 16],
    [60, 6],
    [500, 28],
    [2000, 52],
  ])('a heatmap %s px wide shows %i weeks', (width, weeks) => expect(heatmapWeeks(width)).toBe(weeks));

  it.each([
    [0, 10, 0],
    [1, 10, 1],
    [5, 10, 2],
    [10, 10, 4],
    [-3, 10, 0],
  ])('value %i of top %i has level %i', (value, top, level) => expect(heatLevel(value, top)).toBe(level));
});
