// The statistics canvas and its figures: tile records normalised from stored data, generated
// titles, the default layout, and the per-day, breakdown and card series the tiles draw.

import type { HabitCheckinRecord } from '../../ground/entities';
import { localDateKey } from '../../domain/dayKeys';
import type { FocusRecord } from '../../domain/focusRules';
import { translate, translateIn, type MessageKey } from '../../i18n';
import { isHexColor } from '../../theme/colors';

export type StatsWidgetType = 'heatmap' | 'bar' | 'donut' | 'kpi';

export interface StatsWidget {
  id: string;
  type: StatsWidgetType;
  metric: string;
  title: string;
  color: string;
  span: 1 | 2;
  range?: 7 | 14;
}

export const statsTypes: readonly { type: StatsWidgetType; key: MessageKey; metrics: readonly string[] }[] = Object.freeze([
  { type: 'heatmap', key: 'views.stats.heatmap', metrics: ['focus_minutes', 'tasks_completed', 'task_completion_rate', 'habit_checkins'] },
  { type: 'bar', key: 'views.stats.bar', metrics: ['focus_minutes', 'tasks_completed', 'habit_checkins'] },
  { type: 'donut', key: 'views.stats.donut', metrics: ['task_completion_rate', 'tasks_by_project', 'focus_by_project'] },
  { type: 'kpi', key: 'views.stats.kpi', metrics: ['focus_week', 'tasks_done', 'habits_today', 'habit_streak'] },
]);

export const metricLabels: Readonly<Record<string, MessageKey>> = Object.freeze({
  focus_minutes: 'views.stats.focusMinutes',
  tasks_completed: 'views.stats.completedTasks',
  task_completion_rate: 'views.stats.taskCompletionRate',
  habit_checkins: 'views.stats.habitCheckins',
  tasks_by_project: 'views.stats.tasksByList',
  focus_by_project: 'views.stats.focusByList',
  focus_week: 'views.stats.focusThisWeek',
  tasks_done: 'views.stats.completedTasks',
  habits_today: 'views.stats.habitsToday',
  habit_streak: 'views.stats.longestStreak',
});

export const statsColors: readonly { color: string; key: MessageKey }[] = Object.freeze([
  { color: '#2DBE60', key: 'views.stats.green' },
  { color: '#5A4FD8', key: 'views.stats.indigo' },
  { color: '#F59E0B', key: 'views.stats.amber' },
  { color: '#E54D42', key: 'views.stats.coral' },
  { color: '#8B5CF6', key: 'views.stats.violet' },
]);

export const STATS_CANVAS_KEY = 'tovimar-stats-canvas';
export const MAX_TITLE = 40;
export const UNDO_DEPTH = 30;
const FALLBACK_COLOR = '#2DBE60';

const defaultTitles: Readonly<Record<string, MessageKey>> = Object.freeze({
  'kpi-focus': 'views.stats.weeklyFocusTotal',
  'kpi-tasks': 'views.stats.completedTasks',
  'kpi-habits': 'views.stats.habitsToday',
  'bar-focus': 'views.stats.dailyFocusTime',
  'donut-tasks': 'views.stats.taskCompletionRate',
  'heat-habits': 'views.stats.defaultHeatmap',
});

/** A tile's title made from its kind and metric (or, for the default tiles, their own title), in a locale; Chinese unless given. */
export function generatedStatsTitle(widget: Pick<StatsWidget, 'id' | 'type' | 'metric'>, locale: string = 'zh-CN'): string {
  const lang = locale === 'zh-CN' ? 'zh-CN' : 'en-US';
  const own = Object.hasOwn(defaultTitles, widget.id) ? defaultTitles[widget.id] : undefined;
  if (own) return translateIn(lang, own);
  const typeKey = statsTypes.find((t) => t.type === widget.type)!.key;
  const metricKey = Object.hasOwn(metricLabels, widget.metric) ? metricLabels[widget.metric] : undefined;
  return `${translateIn(lang, typeKey)} · ${metricKey ? translateIn(lang, metricKey) : widget.metric}`;
}

/** The title shown: a stored generated (Chinese) title follows the current locale, any other is shown as stored. */
export function shownStatsTitle(widget: StatsWidget, locale: string): string {
  return widget.title === generatedStatsTitle(widget) ? generatedStatsTitle(widget, locale) : widget.title;
}

function widget(id: string, type: StatsWidgetType, metric: string, color: string, span: 1 | 2, range?: 7): StatsWidget {
  const base = { id, type, metric };
  return { ...base, title: generatedStatsTitle(base), color, span, ...(range ? { range } : {}) };
}

export function defaultStatsCanvas(): StatsWidget[] {
  return [
    widget('kpi-focus', 'kpi', 'focus_week', '#5A4FD8', 1),
    widget('kpi-tasks', 'kpi', 'tasks_done', '#F59E0B', 1),
    widget('kpi-habits', 'kpi', 'habits_today', '#2DBE60', 1),
    widget('bar-focus', 'bar', 'focus_minutes', '#5A4FD8', 2, 7),
    widget('donut-tasks', 'donut', 'task_completion_rate', '#5A4FD8', 1),
    widget('heat-habits', 'heatmap', 'habit_checkins', '#2DBE60', 2),
  ];
}

/** The canvas of a stored value; null when it is not a list. Bad entries are dropped, bad fields replaced. */
export function normalizeStatsCanvas(value: unknown): StatsWidget[] | null {
  if (!Array.isArray(value)) return null;
  const seen = new Set<string>();
  const out: StatsWidget[] = [];
  for (const entry of value as unknown[]) {
    if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) continue;
    const raw = entry as Record<string, unknown>;
    const kind = statsTypes.find((t) => t.type === raw.type);
    if (!kind || typeof raw.id !== 'string' || seen.has(raw.id)) continue;
    seen.add(raw.id);
    const metric = typeof raw.metric === 'string' && kind.metrics.includes(raw.metric) ? raw.metric : kind.metrics[0]!;
    const base = { id: raw.id, type: kind.type, metric };
    const title = typeof raw.title === 'string' && raw.title.trim() ? Array.from(raw.title).slice(0, MAX_TITLE).join('') : generatedStatsTitle(base);
    const color = isHexColor(raw.color) ? raw.color : FALLBACK_COLOR;
    const tile: StatsWidget = { ...base, title, color, span: raw.span === 2 ? 2 : 1 };
    if (kind.type === 'bar') tile.range = raw.range === 14 ? 14 : 7;
    out.push(tile);
  }
  return out;
}

function randomTail(): string {
  let text = '';
  for (let i = 0; i < 4; i += 1) text += Math.floor(Math.random() * 36).toString(36);
  return text;
}

export function newStatsWidget(type: StatsWidgetType, now: number = Date.now()): StatsWidget {
  const kind = statsTypes.find((t) => t.type === type)!;
  const base = { id: `w-${now.toString(36)}-${randomTail()}`, type, metric: kind.metrics[0]! };
  const tile: StatsWidget = { ...base, title: generatedStatsTitle(base), color: FALLBACK_COLOR, span: type === 'kpi' || type === 'donut' ? 1 : 2 };
  if (type === 'bar') tile.range = 7;
  return tile;
}

/** The tile with another kind: the metric kept when the kind has it; only a bar carries a range. */
export function withType(tile: StatsWidget, type: StatsWidgetType): StatsWidget {
  const kind = statsTypes.find((t) => t.type === type)!;
  const { range, ...rest } = tile;
  const next: StatsWidget = { ...rest, type, metric: kind.metrics.includes(tile.metric) ? tile.metric : kind.metrics[0]! };
  if (type === 'bar') next.range = range ?? 7;
  return next;
}

// ---- the undo stack ----

/** The stack after pushing a canvas; the oldest entries beyond 30 are dropped. */
export function pushUndo(stack: readonly StatsWidget[][], canvas: StatsWidget[]): StatsWidget[][] {
  return [...stack, canvas].slice(-UNDO_DEPTH);
}

/** Swaps a tile with its neighbour; unchanged at the ends. */
export function moveTile(canvas: readonly StatsWidget[], id: string, by: -1 | 1): StatsWidget[] {
  const index = canvas.findIndex((w) => w.id === id);
  const target = index + by;
  if (index < 0 || target < 0 || target >= canvas.length) return [...canvas];
  const next = [...canvas];
  [next[index], next[target]] = [next[target]!, next[index]!];
  return next;
}

/** The dragged tile moved to another tile's position. */
export function dragTo(canvas: readonly StatsWidget[], draggedId: string, overId: string): StatsWidget[] {
  const from = canvas.findIndex((w) => w.id === draggedId);
  const to = canvas.findIndex((w) => w.id === overId);
  if (from < 0 || to < 0 || from === to) return [...canvas];
  const next = [...canvas];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved!);
  return next;
}

// ---- series ----

export interface StatsContext {
  tasks: readonly { id: string; completed: boolean; dueDate: string; listId: string }[];
  habits: readonly { completedToday: boolean; streak: number }[];
  focusLogs: readonly Pick<FocusRecord, 'taskId' | 'durationMinutes' | 'timestamp'>[];
  customLists: readonly { id: string; name: string; color: string }[];
  checkins: readonly Pick<HabitCheckinRecord, 'habitId' | 'checkinDate' | 'count'>[];
  now: Date;
}

/** The N local dates ending today, oldest first. */
export function windowDays(n: number, now: Date): Date[] {
  return Array.from({ length: n }, (_, i) => new Date(now.getFullYear(), now.getMonth(), now.getDate() - (n - 1 - i)));
}

export function metricUnit(metric: string): string {
  if (metric === 'focus_minutes') return translate('views.common.minutes');
  if (metric === 'task_completion_rate') return '%';
  return translate('views.common.items');
}

/** One whole number per date. */
export function perDaySeries(metric: string, dates: readonly Date[], ctx: StatsContext): number[] {
  const keys = dates.map(localDateKey);
  const index = new Map(keys.map((key, i) => [key, i]));
  const values = keys.map(() => 0);
  const add = (key: string, amount: number): void => {
    const i = index.get(key);
    if (i !== undefined) values[i]! += amount;
  };
  if (metric === 'focus_minutes') {
    for (const log of ctx.focusLogs) {
      const at = new Date(log.timestamp);
      if (Number.isFinite(at.getTime())) add(localDateKey(at), log.durationMinutes);
    }
  } else if (metric === 'habit_checkins') {
    const seen = new Set<string>();
    for (const c of ctx.checkins) {
      const key = `${c.habitId}|${c.checkinDate}`;
      if ((c.count ?? 0) <= 0 || seen.has(key)) continue;
      seen.add(key);
      add(c.checkinDate, 1);
    }
  } else if (metric === 'tasks_completed') {
    for (const task of ctx.tasks) if (task.completed && task.dueDate) add(task.dueDate, 1);
  } else if (metric === 'task_completion_rate') {
    const due = keys.map(() => 0);
    for (const task of ctx.tasks) {
      const i = index.get(task.dueDate);
      if (i === undefined) continue;
      due[i]! += 1;
      if (task.completed) values[i]! += 1;
    }
    return values.map((done, i) => (due[i] ? Math.round((done * 100) / due[i]!) : 0));
  }
  return values.map((v) => Math.round(v));
}

export interface BreakdownSlice {
  label: string;
  value: number;
  color: string;
}

const INBOX_COLOR = '#7C8AA5';

export function breakdownSeries(tile: Pick<StatsWidget, 'metric' | 'color'>, ctx: StatsContext): BreakdownSlice[] {
  if (tile.metric === 'task_completion_rate') {
    const done = ctx.tasks.filter((t) => t.completed).length;
    return [
      { label: translate('views.common.completed'), value: done, color: tile.color },
      { label: translate('views.stats.incomplete'), value: ctx.tasks.length - done, color: '' },
    ];
  }
  const groups = new Map<string, number>();
  const add = (key: string, amount: number): void => {
    groups.set(key, (groups.get(key) ?? 0) + amount);
  };
  if (tile.metric === 'tasks_by_project') {
    for (const task of ctx.tasks) add(task.listId, 1);
  } else if (tile.metric === 'focus_by_project') {
    const listOf = new Map(ctx.tasks.map((t) => [t.id, t.listId]));
    for (const log of ctx.focusLogs) add((log.taskId && listOf.get(log.taskId)) || 'free', log.durationMinutes);
  }
  const lists = new Map(ctx.customLists.map((l) => [l.id, l]));
  return [...groups.entries()]
    .map(([key, value]) => {
      const list = lists.get(key);
      if (list) return { label: list.name, value: Math.round(value), color: isHexColor(list.color) ? list.color : tile.color };
      if (key === 'inbox') return { label: translate('views.stats.inbox'), value: Math.round(value), color: INBOX_COLOR };
      return { label: translate('views.focus.freeFocus'), value: Math.round(value), color: tile.color };
    })
    .filter((slice) => slice.value !== 0)
    .sort((a, b) => b.value - a.value);
}

export function kpiValue(metric: string, ctx: StatsContext): { value: string; unit: string } {
  if (metric === 'focus_week') {
    const minutes = perDaySeries('focus_minutes', windowDays(7, ctx.now), ctx).reduce((a, b) => a + b, 0);
    return { value: (minutes / 60).toFixed(1), unit: translate('views.common.hours') };
  }
  if (metric === 'tasks_done') {
    return { value: String(ctx.tasks.filter((t) => t.completed).length), unit: translate('views.stats.fractionTotal', { count: ctx.tasks.length }) };
  }
  if (metric === 'habits_today') {
    return { value: String(ctx.habits.filter((h) => h.completedToday).length), unit: translate('views.stats.fractionTotal', { count: ctx.habits.length }) };
  }
  return { value: String(ctx.habits.reduce((top, h) => Math.max(top, h.streak), 0)), unit: translate('views.common.days') };
}

/** Weeks a heatmap of a width shows: 6..52, 16 before the width is known. */
export function heatmapWeeks(width: number | null): number {
  if (width === null) return 16;
  return Math.min(52, Math.max(6, Math.floor((width + 4) / 18)));
}

/** The shade level 0..4 of a value against the scale top. */
export function heatLevel(value: number, top: number): number {
  if (value <= 0) return 0;
  return Math.min(4, Math.ceil((value / top) * 4));
}
