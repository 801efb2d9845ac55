// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EntityType, SyncChange } from '../ground/entities';
import { applyChange, LocalDatabase } from './localDatabase';
import { checkRecord } from './recordShapes';
import { commitChanges } from './syncPull';

const at = '2025-01-01T00:00:00.000Z';
const owned = { version: 1, createdAt: at, updatedAt: at, deletedAt: null, userId: 'u1' };

/** One sound record of every type. */
const sound: Record<EntityType, Record<string, unknown>> = {
  userProfile: { id: 'u1', version: 1, createdAt: at, updatedAt: at, deletedAt: null, phoneE164: '', nickname: 'Ann', bio: null, avatarFileId: null },
  userPreferences: { ...owned, id: 'u1', theme: 'dark' },
  project: { ...owned, id: 'p1', name: 'Home', parentId: null, colorHex: '#112233', icon: null, sortOrder: 1, isFolder: false },
  tag: { ...owned, id: 'g1', name: 'work', colorHex: null, opacity: 1, sortOrder: 1 },
  task: {
    ...owned,
    id: 't1',
    title: 'Call',
    content: 'notes',
    projectId: 'p1',
    priority: 2,
    tagIds: ['g1'],
    sortOrder: 1.5,
    status: 'todo',
    completedAt: null,
    isAllDay: true,
    startAt: at,
    endAt: null,
    dueAt: at,
    timezone: 'Asia/Shanghai',
    rrule: { freq: 'DAILY' },
    reminderOffsets: [0, 15],
  },
  subtask: { ...owned, id: 's1', taskId: 't1', title: 'Step', isCompleted: false, sortOrder: 1 },
  taskComment: { ...owned, id: 'c1', taskId: 't1', kind: 'comment', content: 'Done soon' },
  attachment: { ...owned, id: 'a1', taskId: 't1', filename: 'a.txt', mimeType: 'text/plain', sizeBytes: 3, sha256: 'ab' },
  smartFilter: { ...owned, id: 'f1', name: 'Soon', icon: null, colorHex: null, query: { priority: [3] }, sortOrder: 1 },
  focusSession: {
    ...owned,
    id: 'fs1',
    taskId: 't1',
    mode: 'pomodoro',
    status: 'completed',
    plannedMinutes: 25,
    actualSeconds: 1500,
    note: null,
    startedAt: at,
    endedAt: at,
  },
  habit: {
    ...owned,
    id: 'h1',
    name: 'Read',
    icon: 'book',
    colorHex: null,
    sortOrder: 1,
    frequency: { schedule: 'daily' },
    targetCount: 1,
    reminderTime: '08:00',
    archivedAt: null,
  },
  habitCheckin: { ...owned, id: 'hc1', habitId: 'h1', checkinDate: '2025-01-01', timezone: 'UTC', count: 1, note: null },
};

const SET_ASIDE = 'set aside';

// [type, field, wrong value, what the field reads as afterwards, or SET_ASIDE]
const cases: [EntityType, string, unknown, unknown][] = [
  ['task', 'content', 42, null],
  ['task', 'content', ['a'], null],
  ['task', 'content', { text: 'a' }, null],
  ['task', 'title', { text: 'a' }, ''],
  ['task', 'title', 7, ''],
  ['task', 'title', null, ''],
  ['task', 'projectId', 3, null],
  ['task', 'priority', '3', 0],
  ['task', 'priority', 9, 0],
  ['task', 'tagIds', 'g1', []],
  ['task', 'tagIds', ['g1', 5, null], ['g1']],
  ['task', 'sortOrder', 'first', 0],
  ['task', 'status', 'done', 'todo'],
  ['task', 'status', 1, 'todo'],
  ['task', 'completedAt', 12, null],
  ['task', 'isAllDay', 'yes', false],
  ['task', 'startAt', { when: 1 }, null],
  ['task', 'endAt', 'tomorrow-ish', null],
  ['task', 'dueAt', 1735689600000, null],
  ['task', 'timezone', 'Mars/Olympus', ''],
  ['task', 'timezone', 8, ''],
  ['task', 'rrule', 'FREQ=DAILY', null],
  ['task', 'rrule', ['DAILY'], null],
  ['task', 'reminderOffsets', 15, []],
  ['task', 'reminderOffsets', [15, '30'], [15]],
  ['task', 'userId', 5, SET_ASIDE],
  ['task', 'version', '2', SET_ASIDE],
  ['task', 'createdAt', 0, SET_ASIDE],
  ['task', 'updatedAt', { at: 1 }, SET_ASIDE],
  ['task', 'deletedAt', true, '1970-01-01T00:00:00.000Z'],
  ['project', 'name', 12, ''],
  ['project', 'name', { zh: '家' }, ''],
  ['project', 'parentId', ['p0'], null],
  ['project', 'colorHex', 0xff0000, null],
  ['project', 'icon', {}, null],
  ['project', 'sortOrder', null, 0],
  ['project', 'isFolder', 1, false],
  ['tag', 'name', ['work'], ''],
  ['tag', 'opacity', 'half', 1],
  ['tag', 'colorHex', true, null],
  ['subtask', 'title', 5, ''],
  ['subtask', 'isCompleted', 'true', false],
  ['subtask', 'sortOrder', {}, 0],
  ['subtask', 'taskId', 5, SET_ASIDE],
  ['taskComment', 'content', { html: '<b>x</b>' }, ''],
  ['taskComment', 'kind', 'shout', 'comment'],
  ['taskComment', 'taskId', null, SET_ASIDE],
  ['attachment', 'filename', 1, ''],
  ['attachment', 'sizeBytes', '3', 0],
  ['smartFilter', 'query', 'priority:3', {}],
  ['smartFilter', 'name', null, ''],
  ['focusSession', 'note', 5, null],
  ['focusSession', 'mode', 'sprint', 'stopwatch'],
  ['focusSession', 'status', ['running'], 'abandoned'],
  ['focusSession', 'plannedMinutes', '25', null],
  ['focusSession', 'actualSeconds', null, 0],
  ['focusSession', 'taskId', 9, null],
  ['focusSession', 'endedAt', 'soon', null],
  ['focusSession', 'startedAt', 'never', SET_ASIDE],
  ['habit', 'name', { en: 'Read' }, ''],
  ['habit', 'icon', null, 'sparkles'],
  ['habit', 'frequency', 'daily', {}],
  ['habit', 'targetCount', '2', 1],
  ['habit', 'reminderTime', 800, null],
  ['habit', 'archivedAt', 1, null],
  ['habitCheckin', 'count', 'one', 0],
  ['habitCheckin', 'note', [], null],
  ['habitCheckin', 'timezone', {}, ''],
  ['habitCheckin', 'checkinDate', '1/1/2025', SET_ASIDE],
  ['habitCheckin', 'habitId', 1, SET_ASIDE],
  ['userProfile', 'nickname', 5, null],
  ['userProfile', 'phoneE164', null, ''],
  ['userPreferences', 'userId', {}, SET_ASIDE],
];

describe('the shape of a record', () => {
  it.each(Object.keys(sound) as EntityType[])('a sound %s record passes as the same object', (type) => {
    const checked = checkRecord(type, sound[type]);
    expect(checked.problems).toEqual([]);
    expect(checked.record).toBe(sound[type]);
  });

  it.each(cases)('%s.%s = %j reads as %j', (type, field, value, expected) => {
    const record = { ...sound[type], [field]: value };
    const checked = checkRecord(type, record);
    expect(checked.problems).toEqual([expect.objectContaining({ field, setAside: expected === SET_ASIDE })]);
    if (expected === SET_ASIDE) {
      expect(checked.record).toBeNull();
      return;
    }
    expect(checked.record).toEqual({ ...sound[type], [field]: expected });
    // The record handed in stays as it was.
    expect(record[field]).toEqual(value);
  });

  it('leaves fields a record lacks absent and keeps fields it does not know', () => {
    const checked = checkRecord('task', { id: 't', version: 0, title: 'Bare', extra: { any: 1 } });
    expect(checked).toEqual({ record: { id: 't', version: 0, title: 'Bare', extra: { any: 1 } }, problems: [] });
  });

  it.each([null, 'task', 5, ['a']])('a record that is not an object (%j) is set aside', (value) => {
    expect(checkRecord('task', value).record).toBeNull();
  });

  it('gives every mended record its own fallback object', () => {
    const a = checkRecord('habit', { ...sound.habit, frequency: 1 }).record!;
    const b = checkRecord('habit', { ...sound.habit, id: 'h2', frequency: 1 }).record!;
    expect(a.frequency).not.toBe(b.frequency);
  });
});

describe('records written from the server and read back', () => {
  let counter = 0;
  const database = () => new LocalDatabase(`shapes-${(counter += 1)}-${Date.now()}`);
  const upsert = (entityType: EntityType, payload: Record<string, unknown>): SyncChange =>
    ({ entityType, entityId: payload.id, op: 'upsert', payload }) as never;
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  afterEach(() => warn.mockClear());

  it('an applied change is stored mended, and the warning names the entity and the field once', async () => {
    const db = database();
    await applyChange(upsert('task', { ...sound.task, id: 'w1', content: 42, title: ['x'] }), db);
    await applyChange(upsert('task', { ...sound.task, id: 'w1', version: 2, content: 42, title: ['x'] }), db);
    const stored = await db.tasks.get('w1');
    expect(stored).toMatchObject({ version: 2, content: null, title: '' });
    const lines = warn.mock.calls.map((call) => String(call[0]));
    expect(lines.filter((line) => line.includes('task record w1') && line.includes('"content"'))).toHaveLength(1);
    expect(lines.some((line) => line.includes('"title"') && line.includes('a list'))).toBe(true);
  });

  it('a change that must be set aside leaves the local copy as it was', async () => {
    const db = database();
    await db.subtasks.put(sound.subtask as never);
    await applyChange(upsert('subtask', { ...sound.subtask, version: 2, taskId: 7 }), db);
    expect(await db.subtasks.get('s1')).toEqual(sound.subtask);
    expect(warn.mock.calls.some((call) => String(call[0]).includes('subtask record s1: field "taskId"'))).toBe(true);
  });

  it('a snapshot stores the sound and mended records and sets the unreadable aside', async () => {
    const db = database();
    await commitChanges(
      db,
      {
        lastSeq: 4,
        changes: [
          upsert('habit', sound.habit),
          upsert('habit', { ...sound.habit, id: 'h2', name: 5 }),
          upsert('focusSession', { ...sound.focusSession, startedAt: null }),
        ],
        listedTypes: new Set(['habit', 'focusSession']),
      },
      true,
    );
    expect((await db.habits.toArray()).map((h) => [h.id, h.name])).toEqual([
      ['h1', 'Read'],
      ['h2', ''],
    ]);
    expect(await db.focusSessions.count()).toBe(0);
  });

  it('a record stored before it was checked reads mended, or as a tombstone when it cannot be read', async () => {
    const db = database();
    // Written straight into IndexedDB, as an older build or another program could have left it.
    await db.tasks.put({ ...sound.task, id: 'r1', content: { bad: true }, tagIds: 'g1' } as never);
    await db.habitCheckins.put({ ...sound.habitCheckin, checkinDate: 20250101 } as never);
    expect(await db.tasks.get('r1')).toMatchObject({ id: 'r1', title: 'Call', content: null, tagIds: [] });
    expect(await db.tasks.where('userId').equals('u1').toArray()).toMatchObject([{ content: null }]);
    const checkins = await db.habitCheckins.toArray();
    expect(checkins).toEqual([
      { id: 'hc1', userId: 'u1', version: 0, createdAt: '1970-01-01T00:00:00.000Z', updatedAt: '1970-01-01T00:00:00.000Z', deletedAt: '1970-01-01T00:00:00.000Z' },
    ]);
    // A server copy replaces the unreadable one.
    await applyChange(upsert('habitCheckin', sound.habitCheckin), db);
    expect(await db.habitCheckins.get('hc1')).toEqual(sound.habitCheckin);
    expect(await db.tasks.get('missing')).toBeUndefined();
  });
});
