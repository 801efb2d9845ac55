// Tasks, lists and tags: vocabulary, new records, status transitions with their activity log,
// tag labels and the view record the task screens render.

import type {
  AttachmentRecord,
  ProjectRecord,
  SubtaskRecord,
  TagRecord,
  TaskCommentRecord,
  TaskRecord,
  TaskStatus,
} from '../ground/entities';
import { formatDate, translate, type MessageKey } from '../i18n';
import { dayKeyToDate, deviceTimeZone, formatZonedDateTime, localDateKey, localDateTimeToIso, taskDateKey } from './dayKeys';
import { compareInstants, isLiveRecord, type EntityWrites } from './entityWrites';
import { lunarDateLabel } from './lunar';
import { textOf } from './text';

export type { TaskStatus };

/** Priority names by index: 0 = none ... 3 = high. */
export const priorityNames = ['none', 'low', 'medium', 'high'] as const;
export type PriorityName = (typeof priorityNames)[number];

export function priorityName(index: number): PriorityName {
  return priorityNames[index] ?? 'none';
}

/** The index of a priority name; -1 for a text that is not one. */
export function priorityIndex(name: string): number {
  return (priorityNames as readonly string[]).indexOf(name);
}

export const MAX_SORT_ORDER = 2147483647;

export type TaskActivityKind = 'completed' | 'reopened' | 'abandoned' | 'restored';

/** The stored sentence of each activity kind (always Chinese) and the message it is shown as. */
export const taskActivityTexts: Readonly<Record<TaskActivityKind, { content: string; key: MessageKey }>> = Object.freeze({
  completed: { content: '完成了任务', key: 'tasks.activityCompleted' },
  reopened: { content: '重新打开任务', key: 'tasks.activityReopened' },
  abandoned: { content: '放弃了任务', key: 'tasks.activityAbandoned' },
  restored: { content: '恢复了任务', key: 'tasks.activityRestored' },
});

const activityKeyBySentence: ReadonlyMap<string, MessageKey> = new Map(
  Object.values(taskActivityTexts).map(({ content, key }) => [content, key]),
);

/** The fields of a new task record. */
export type NewTaskFields = Pick<
  TaskRecord,
  | 'userId'
  | 'title'
  | 'content'
  | 'projectId'
  | 'priority'
  | 'tagIds'
  | 'sortOrder'
  | 'status'
  | 'completedAt'
  | 'isAllDay'
  | 'startAt'
  | 'endAt'
  | 'dueAt'
  | 'timezone'
  | 'rrule'
  | 'reminderOffsets'
>;

/** A new open task; a non-empty `date` (day key) makes it all-day, due at that day's local midnight. */
export function newTaskRecord(
  userId: string,
  title: string,
  projectId: string | null,
  priority: number,
  date: string,
  tagIds: readonly string[],
  sortOrder: number,
): NewTaskFields {
  return {
    userId,
    title,
    content: null,
    projectId,
    priority,
    tagIds: [...tagIds],
    sortOrder,
    status: 'todo',
    completedAt: null,
    isAllDay: typeof date === 'string' && date !== '',
    startAt: null,
    endAt: null,
    dueAt: localDateTimeToIso(date),
    timezone: deviceTimeZone,
    rrule: null,
    reminderOffsets: [],
  };
}

/** The largest sort order (at least 0) plus 1, at most 2^31 - 1; values that are not finite numbers are skipped. */
export function nextSortOrder(records: readonly { sortOrder?: unknown }[]): number {
  let largest = 0;
  for (const record of records) {
    const value = record.sortOrder;
    if (typeof value === 'number' && Number.isFinite(value) && value > largest) largest = value;
  }
  return Math.min(Math.floor(largest) + 1, MAX_SORT_ORDER);
}

/** The name of a "#" label: every leading "#" removed, blanks kept. */
export function bareTagName(label: string): string {
  return label.replace(/^#+/, '');
}

/** A sort order for ordering; anything but a finite number counts as 0. */
export function sortValue(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** "#" and the tag name without its leading "#". */
export function tagKey(name: string): string {
  return `#${bareTagName(name)}`;
}

/** A typed tag name as stored: blanks trimmed, leading "#" removed. */
export function cleanTagName(name: string): string {
  return bareTagName(name.trim()).trim();
}

/** Typed tag names flattened, cleaned, empty ones dropped and repeats (ignoring case) dropped; the first form wins. */
export function normalizeTagNames(...names: (string | readonly string[])[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const entry of names.flat()) {
    if (typeof entry !== 'string') continue;
    const name = cleanTagName(entry);
    const key = name.toLowerCase();
    if (!name || seen.has(key)) continue;
    seen.add(key);
    out.push(name);
  }
  return out;
}

/** The live tag whose label equals the typed name's label, ignoring case. */
export function findTagByName<T extends Pick<TagRecord, 'name' | 'deletedAt'>>(tags: readonly T[], name: string): T | undefined {
  const wanted = tagKey(cleanTagName(name)).toLowerCase();
  return tags.find((tag) => !tag.deletedAt && tagKey(tag.name).toLowerCase() === wanted);
}

/** True when another live tag already has the label of `name` (ignoring case): a rename may not take it. */
export function isTagLabelTaken(tags: readonly Pick<TagRecord, 'id' | 'name' | 'deletedAt'>[], name: string, exceptId?: string): boolean {
  const wanted = tagKey(cleanTagName(name)).toLowerCase();
  return tags.some((tag) => tag.id !== exceptId && !tag.deletedAt && tagKey(tag.name).toLowerCase() === wanted);
}

/** Typed names resolved to existing tags, and the names that need a new tag, each in the order typed. */
export function resolveTagNames<T extends Pick<TagRecord, 'id' | 'name' | 'deletedAt'>>(
  tags: readonly T[],
  names: readonly string[],
): { existing: T[]; create: string[] } {
  const existing: T[] = [];
  const create: string[] = [];
  for (const name of normalizeTagNames(names)) {
    const tag = findTagByName(tags, name);
    if (tag) {
      if (!existing.includes(tag)) existing.push(tag);
    } else {
      create.push(name);
    }
  }
  return { existing, create };
}

/** The fields of a tag made from a typed name (the write adds the owner). */
export function newTagFields(name: string, sortOrder: number): Pick<TagRecord, 'name' | 'colorHex' | 'opacity' | 'sortOrder'> {
  return { name: cleanTagName(name), colorHex: null, opacity: 1, sortOrder };
}

/** The list and every list below it; stops on parent cycles. */
export function listSubtree(lists: readonly Pick<ProjectRecord, 'id' | 'parentId'>[], listId: string): Set<string> {
  const ids = new Set<string>([listId]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const list of lists) {
      if (list.parentId !== null && ids.has(list.parentId) && !ids.has(list.id)) {
        ids.add(list.id);
        grew = true;
      }
    }
  }
  return ids;
}

/** Writes one activity-log comment on a task. */
export async function addTaskLogComment(writes: EntityWrites, userId: string, taskId: string, content: string): Promise<void> {
  await writes.upsertEntity('taskComment', crypto.randomUUID(), { userId, taskId, content, kind: 'log' });
}

export function logTaskActivity(writes: EntityWrites, userId: string, taskId: string, kind: TaskActivityKind): Promise<void> {
  return addTaskLogComment(writes, userId, taskId, taskActivityTexts[kind].content);
}

/** A stored activity sentence in the current language; any other text unchanged. */
export function activityLabel(content: string): string {
  const key = activityKeyBySentence.get(content);
  return key === undefined ? content : translate(key);
}

export type TaskTransition = 'complete' | 'reopen' | 'abandon' | 'restore';

const transitionEffects: Readonly<Record<TaskTransition, { status: TaskStatus; logged: TaskActivityKind }>> = {
  complete: { status: 'completed', logged: 'completed' },
  reopen: { status: 'todo', logged: 'reopened' },
  abandon: { status: 'abandoned', logged: 'abandoned' },
  restore: { status: 'todo', logged: 'restored' },
};

type StatusTask = Pick<TaskRecord, 'id' | 'userId' | 'status'>;

/** Writes the task's new status, then its activity line: two writes; a failure of either reaches the caller. */
export async function applyTaskTransition(
  writes: EntityWrites,
  task: StatusTask,
  transition: TaskTransition,
  now: Date = new Date(),
): Promise<void> {
  const { status, logged } = transitionEffects[transition];
  await writes.upsertEntity('task', task.id, {
    status,
    completedAt: status === 'completed' ? now.toISOString() : null,
  });
  await logTaskActivity(writes, task.userId, task.id, logged);
}

/** Completes a task that is not completed (an abandoned one too), reopens a completed one. */
export function toggleTaskCompletion(writes: EntityWrites, task: StatusTask, now: Date = new Date()): Promise<void> {
  return applyTaskTransition(writes, task, task.status === 'completed' ? 'reopen' : 'complete', now);
}

type ReadTask = StatusTask & { deletedAt: string | null };

/**
 * The transition of the main window's completion toggle, or null when nothing is to be written:
 * a missing, foreign or tombstoned task, or a task already in the wanted state.
 */
export function completionTransition(task: ReadTask | null | undefined, userId: string, completed?: boolean): TaskTransition | null {
  if (!task || !isLiveRecord(task, userId)) return null;
  const isCompleted = task.status === 'completed';
  const wanted = completed ?? !isCompleted;
  if (!wanted && task.status === 'abandoned') return 'restore';
  if (wanted === isCompleted) return null;
  return wanted ? 'complete' : 'reopen';
}

/** The transition that gives a task the status "abandoned" or "todo", or null when it already has it (or is not the user's live task). */
export function statusTargetTransition(task: ReadTask | null | undefined, userId: string, target: 'abandoned' | 'todo'): TaskTransition | null {
  if (!task || !isLiveRecord(task, userId) || task.status === target) return null;
  if (target === 'abandoned') return 'abandon';
  return task.status === 'abandoned' ? 'restore' : 'reopen';
}

export interface TaskSubtaskView {
  id: string;
  title: string;
  completed: boolean;
}

export type TaskCommentType = 'ai-extract' | 'activity' | 'note';

export interface TaskCommentView {
  id: string;
  content: string;
  timestamp: string;
  author: string;
  type: TaskCommentType;
}

export type TaskAttachmentType = 'image' | 'pdf' | 'doc';

export interface TaskAttachmentView {
  id: string;
  name: string;
  type: TaskAttachmentType;
  size: string;
}

export interface TaskView {
  id: string;
  title: string;
  status: TaskStatus;
  rrule: TaskRecord['rrule'];
  reminderOffsets: number[];
  description: string;
  completed: boolean;
  priority: PriorityName;
  listId: string;
  dueDate: string;
  dueLabel: string;
  lunarTag: string;
  tags: string[];
  subtasks: TaskSubtaskView[];
  comments: TaskCommentView[];
  attachments: TaskAttachmentView[];
}

/** "N B" below 1024 bytes, else the rounded kilobytes and " KB". */
export function attachmentSizeLabel(bytes: number): string {
  return bytes < 1024 ? `${bytes} B` : `${Math.round(bytes / 1024)} KB`;
}

export function attachmentType(mimeType: string): TaskAttachmentType {
  if (mimeType.startsWith('image/')) return 'image';
  return mimeType === 'application/pdf' ? 'pdf' : 'doc';
}

function commentTimestamp(createdAt: string): string {
  const time = Date.parse(createdAt);
  return Number.isFinite(time) ? formatDate(time, { dateStyle: 'short', timeStyle: 'short' }) : '';
}

type TimedTask = Pick<TaskRecord, 'dueAt' | 'startAt' | 'isAllDay' | 'timezone'>;

const dayTexts = new Map<string, string>();

/** "Today" or the long date of a day key, in the current language; cached, as many tasks share a day. */
function dueDayText(dueDate: string, today: string): string {
  const key = `${translate('calendar.today')}|${dueDate}|${today}`;
  const cached = dayTexts.get(key);
  if (cached !== undefined) return cached;
  let text: string;
  if (dueDate === today) {
    text = translate('calendar.today');
  } else {
    const day = dayKeyToDate(dueDate);
    text = day ? formatDate(day, { month: 'long', day: 'numeric', weekday: 'short' }) : dueDate;
  }
  if (dayTexts.size >= 4096) dayTexts.clear();
  dayTexts.set(key, text);
  return text;
}

/** The day text and the clock time of a task, joined by " · "; the empty text without a day. */
export function taskDueLabel(task: TimedTask, dueDate: string, now: Date): string {
  if (!dueDate) return '';
  const dayText = dueDayText(dueDate, localDateKey(now));
  const timeText = task.isAllDay ? '' : formatZonedDateTime(task.dueAt || task.startAt).slice(11, 16);
  return [dayText, timeText].filter(Boolean).join(' · ');
}

// One lookup per tag list: every view of a render is built against the same list.
const tagLookups = new WeakMap<readonly TagRecord[], Map<string, TagRecord>>();

function liveTagsById(tags: readonly TagRecord[]): Map<string, TagRecord> {
  let found = tagLookups.get(tags);
  if (!found) {
    found = new Map(tags.filter((tag) => !tag.deletedAt).map((tag) => [tag.id, tag]));
    tagLookups.set(tags, found);
  }
  return found;
}

/** The record the task screens render. */
export function toTaskView(
  task: TaskRecord,
  tags: readonly TagRecord[],
  subtasks: readonly SubtaskRecord[],
  comments: readonly TaskCommentRecord[],
  attachments: readonly AttachmentRecord[],
  now: Date = new Date(),
): TaskView {
  const tagsById = liveTagsById(tags);
  const ownTagIds = Array.isArray(task.tagIds) ? task.tagIds : [];
  const dueDate = taskDateKey(task);
  const own = <T extends { taskId: string; deletedAt: string | null }>(records: readonly T[]) =>
    records.filter((record) => record.taskId === task.id && !record.deletedAt);
  // The two date texts are worked out when a row first shows them: a workspace builds a view for
  // every task, and most are never drawn.
  let dueLabel: string | undefined;
  let lunarTag: string | undefined;
  return {
    id: task.id,
    title: textOf(task.title),
    status: task.status,
    rrule: task.rrule,
    reminderOffsets: Array.isArray(task.reminderOffsets) ? [...task.reminderOffsets] : [],
    description: textOf(task.content),
    completed: task.status === 'completed',
    priority: priorityName(task.priority),
    listId: task.projectId ?? 'inbox',
    dueDate,
    get dueLabel(): string {
      return (dueLabel ??= taskDueLabel(task, dueDate, now));
    },
    set dueLabel(text: string) {
      dueLabel = text;
    },
    get lunarTag(): string {
      if (lunarTag === undefined) {
        const day = dueDate ? dayKeyToDate(dueDate) : null;
        lunarTag = day ? lunarDateLabel(day) : '';
      }
      return lunarTag;
    },
    set lunarTag(text: string) {
      lunarTag = text;
    },
    tags: ownTagIds.flatMap((id) => {
      const tag = tagsById.get(id);
      return tag ? [tagKey(tag.name)] : [];
    }),
    subtasks: own(subtasks)
      .sort((a, b) => sortValue(a.sortOrder) - sortValue(b.sortOrder))
      .map((s) => ({ id: s.id, title: textOf(s.title), completed: s.isCompleted === true })),
    comments: own(comments)
      .sort((a, b) => compareInstants(a.createdAt, b.createdAt))
      .map((c) => ({
        id: c.id,
        content: c.kind === 'log' ? activityLabel(textOf(c.content)) : textOf(c.content),
        timestamp: commentTimestamp(c.createdAt),
        author: c.kind === 'ai_note' ? 'AI' : c.kind === 'log' ? translate('tasks.systemAuthor') : translate('tasks.me'),
        type: c.kind === 'ai_note' ? 'ai-extract' : c.kind === 'log' ? 'activity' : 'note',
      })),
    attachments: own(attachments).map((a) => ({
      id: a.id,
      name: textOf(a.filename),
      type: attachmentType(a.mimeType),
      size: attachmentSizeLabel(a.sizeBytes),
    })),
  };
}
