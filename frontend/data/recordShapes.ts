// The shape of each entity's record, checked where a server record is written to the local
// database and again whenever a record is read back from it. A server, another device or an old
// copy can hold a field of the wrong type; one such field must never reach a view as it is. A
// field of the wrong type falls back to the value a view shows for a missing one; a record whose
// identity, owner, times or parent cannot be read is set aside. Fields a record lacks stay absent.

import type { EntityType } from '../ground/entities';

/** What a field holds, for the warning, and what it falls back to (SET_ASIDE: the record is set aside). */
interface FieldRule {
  kind: string;
  accepts: (value: unknown) => boolean;
  /** For a list: keeps its sound elements. */
  mend?: (value: unknown[]) => unknown[];
  fallback: unknown;
}

const SET_ASIDE = Symbol('set aside');

const isText = (value: unknown): value is string => typeof value === 'string';
const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const isPlainObject = (value: unknown): boolean => typeof value === 'object' && value !== null && !Array.isArray(value);
// The usual form is matched first: Date.parse on every instant of a large table costs more.
const ISO_INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d{1,9})?(?:Z|[+-]\d{2}:\d{2})$/;
const isInstant = (value: unknown): boolean => isText(value) && (ISO_INSTANT.test(value) || !Number.isNaN(Date.parse(value)));
const DAY_KEY = /^\d{4}-\d{2}-\d{2}$/;
const EPOCH = '1970-01-01T00:00:00.000Z';

// An unknown zone name makes every Intl formatter built with it throw, so it counts as a wrong type.
const zoneNames = new Map<string, boolean>();
function isZone(value: unknown): boolean {
  if (!isText(value)) return false;
  if (value === '') return true;
  let known = zoneNames.get(value);
  if (known === undefined) {
    try {
      new Intl.DateTimeFormat('en-US', { timeZone: value });
      known = true;
    } catch {
      known = false;
    }
    zoneNames.set(value, known);
  }
  return known;
}

const orNull =
  (accepts: (value: unknown) => boolean) =>
  (value: unknown): boolean =>
    value === null || accepts(value);

const text = (fallback = ''): FieldRule => ({ kind: 'text', accepts: isText, fallback });
const textOrNull: FieldRule = { kind: 'text or null', accepts: orNull(isText), fallback: null };
const requiredText: FieldRule = { kind: 'text', accepts: isText, fallback: SET_ASIDE };
const number = (fallback: number): FieldRule => ({ kind: 'number', accepts: isNumber, fallback });
const numberOrNull: FieldRule = { kind: 'number or null', accepts: orNull(isNumber), fallback: null };
const bool: FieldRule = { kind: 'boolean', accepts: (value) => typeof value === 'boolean', fallback: false };
const instant: FieldRule = { kind: 'instant', accepts: isInstant, fallback: SET_ASIDE };
const instantOrNull: FieldRule = { kind: 'instant or null', accepts: orNull(isInstant), fallback: null };
const objectOrNull: FieldRule = { kind: 'object or null', accepts: orNull(isPlainObject), fallback: null };
const object: FieldRule = { kind: 'object', accepts: isPlainObject, fallback: {} };
const oneOf = (values: readonly string[], fallback: string): FieldRule => ({
  kind: values.join(' | '),
  accepts: (value) => isText(value) && values.includes(value),
  fallback,
});
const listOf = (kind: string, accepts: (value: unknown) => boolean): FieldRule => ({
  kind: `list of ${kind}`,
  accepts: (value) => Array.isArray(value) && value.every(accepts),
  mend: (value) => value.filter(accepts),
  fallback: [],
});

const common: Record<string, FieldRule> = {
  id: requiredText,
  version: { kind: 'version', accepts: (value) => Number.isSafeInteger(value) && (value as number) >= 0, fallback: SET_ASIDE },
  createdAt: instant,
  updatedAt: instant,
  // Any text marks a tombstone, as the change that deletes a record gives it; any other value
  // reads as a deletion too, so that a record the server may have deleted is never shown.
  deletedAt: { kind: 'text or null', accepts: orNull(isText), fallback: EPOCH },
};
const owned: Record<string, FieldRule> = { ...common, userId: requiredText };

/** Every entity's fields and their rules. */
export const recordShapes: Readonly<Record<EntityType, Readonly<Record<string, FieldRule>>>> = {
  userProfile: { ...common, phoneE164: text(), nickname: textOrNull, bio: textOrNull, avatarFileId: textOrNull },
  // The preference keys have their own defaults and checks where they are read.
  userPreferences: owned,
  project: {
    ...owned,
    name: text(),
    parentId: textOrNull,
    colorHex: textOrNull,
    icon: textOrNull,
    sortOrder: number(0),
    isFolder: bool,
  },
  tag: { ...owned, name: text(), colorHex: textOrNull, opacity: number(1), sortOrder: number(0) },
  task: {
    ...owned,
    title: text(),
    content: textOrNull,
    projectId: textOrNull,
    priority: { kind: 'priority 0 to 3', accepts: (value) => Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 3, fallback: 0 },
    tagIds: listOf('text', isText),
    sortOrder: number(0),
    status: oneOf(['todo', 'completed', 'abandoned'], 'todo'),
    completedAt: instantOrNull,
    isAllDay: bool,
    startAt: instantOrNull,
    endAt: instantOrNull,
    dueAt: instantOrNull,
    // Empty: the views use the device's zone.
    timezone: { kind: 'zone name', accepts: isZone, fallback: '' },
    rrule: objectOrNull,
    reminderOffsets: listOf('number', isNumber),
  },
  subtask: { ...owned, taskId: requiredText, title: text(), isCompleted: bool, sortOrder: number(0) },
  taskComment: { ...owned, taskId: requiredText, kind: oneOf(['comment', 'log', 'ai_note'], 'comment'), content: text() },
  attachment: { ...owned, taskId: requiredText, filename: text(), mimeType: text(), sizeBytes: number(0), sha256: text() },
  smartFilter: { ...owned, name: text(), icon: textOrNull, colorHex: textOrNull, query: object, sortOrder: number(0) },
  focusSession: {
    ...owned,
    taskId: textOrNull,
    mode: oneOf(['pomodoro', 'stopwatch'], 'stopwatch'),
    // A session whose state cannot be read is neither running nor counted.
    status: oneOf(['running', 'paused', 'completed', 'abandoned'], 'abandoned'),
    plannedMinutes: numberOrNull,
    actualSeconds: number(0),
    note: textOrNull,
    startedAt: instant,
    endedAt: instantOrNull,
  },
  habit: {
    ...owned,
    name: text(),
    icon: text('sparkles'),
    colorHex: textOrNull,
    sortOrder: number(0),
    frequency: object,
    targetCount: number(1),
    reminderTime: textOrNull,
    archivedAt: instantOrNull,
  },
  habitCheckin: {
    ...owned,
    habitId: requiredText,
    checkinDate: { kind: 'day key', accepts: (value) => isText(value) && DAY_KEY.test(value), fallback: SET_ASIDE },
    timezone: { kind: 'zone name', accepts: isZone, fallback: '' },
    count: number(0),
    note: textOrNull,
  },
};

const shapeEntries = Object.fromEntries(
  Object.entries(recordShapes).map(([type, shape]) => [type, Object.entries(shape)]),
) as Record<EntityType, [string, FieldRule][]>;

/** One field that did not hold its kind. */
export interface ShapeProblem {
  field: string;
  kind: string;
  found: string;
  setAside: boolean;
}

export type CheckedRecord = { record: Record<string, unknown>; problems: ShapeProblem[] } | { record: null; problems: ShapeProblem[] };

// The kind of a value, never the value: record text stays out of the console.
function kindOf(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'a list';
  if (typeof value === 'string') return 'other text';
  return typeof value === 'object' ? 'an object' : `a ${typeof value}`;
}

/**
 * Checks a record against its entity's shape: the record itself when it is sound, a copy with
 * wrong-typed fields fallen back otherwise, or no record when it has to be set aside.
 */
export function checkRecord(entityType: EntityType, record: unknown): CheckedRecord {
  if (typeof record !== 'object' || record === null || Array.isArray(record)) {
    return { record: null, problems: [{ field: '', kind: 'record', found: kindOf(record), setAside: true }] };
  }
  const source = record as Record<string, unknown>;
  let mended: Record<string, unknown> | null = null;
  const problems: ShapeProblem[] = [];
  for (const [field, rule] of shapeEntries[entityType]) {
    // The field names are the shapes' own, none inherited; an absent field is left absent.
    const value = source[field];
    if (value === undefined) continue;
    if (rule.accepts(value)) continue;
    const setAside = rule.fallback === SET_ASIDE;
    problems.push({ field, kind: rule.kind, found: kindOf(value), setAside });
    if (setAside) continue;
    mended ??= { ...source };
    mended[field] = rule.mend && Array.isArray(value) ? rule.mend(value) : structuredFallback(rule.fallback);
  }
  if (problems.some((problem) => problem.setAside)) return { record: null, problems };
  return { record: mended ?? source, problems };
}

// Each record gets its own fallback object, so a later edit of one cannot reach another.
function structuredFallback(value: unknown): unknown {
  if (Array.isArray(value)) return [...(value as unknown[])];
  return typeof value === 'object' && value !== null ? { ...value } : value;
}

const warned = new Set<string>();

/** Writes one console warning per record and field, naming the entity and the field. */
export function warnShapeProblems(entityType: EntityType, record: unknown, problems: readonly ShapeProblem[]): void {
  const id = typeof (record as { id?: unknown } | null)?.id === 'string' ? (record as { id: string }).id : '?';
  for (const problem of problems) {
    const key = JSON.stringify([entityType, id, problem.field]);
    if (warned.has(key)) continue;
    warned.add(key);
    const outcome = problem.setAside ? 'the record is set aside' : 'read as its default';
    console.warn(`${entityType} record ${id}: field "${problem.field}" holds ${problem.found}, not ${problem.kind}; ${outcome}`);
  }
}

/** The record as it may be written or shown, or null when it is set aside; warns about every problem. */
export function soundRecord(entityType: EntityType, record: unknown): Record<string, unknown> | null {
  const checked = checkRecord(entityType, record);
  if (checked.problems.length > 0) warnShapeProblems(entityType, record, checked.problems);
  return checked.record;
}


/**
 * The record as a read gives it to a view. A read has to give a record, so one that is set aside
 * reads as a tombstone of version 0: every view leaves it out, and any server copy replaces it.
 */
export function readableRecord(entityType: EntityType, record: unknown): Record<string, unknown> {
  const sound = soundRecord(entityType, record);
  if (sound) return sound;
  const source = (typeof record === 'object' && record !== null ? record : {}) as Record<string, unknown>;
  const stand: Record<string, unknown> = { id: source.id, version: 0, createdAt: EPOCH, updatedAt: EPOCH, deletedAt: EPOCH };
  if (entityType !== 'userProfile') stand.userId = isText(source.userId) ? source.userId : '';
  return stand;
}
