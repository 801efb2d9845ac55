// @vitest-environment node
// The workspace actions on a simulated window against the development planner server: what
// they write locally, what reaches the server, and what they refuse.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createApplication, eventually, type TestWindow } from '../../data/testing/harness';
import { signedInWindow, startTestServer, taskFields, type TestServer, type TestUser } from '../../data/testing/server';
import type { EntityType } from '../../ground/entities';
import { translate } from '../../i18n';
import { localDateKey, shiftDayKey, todayKey } from '../../domain/dayKeys';
import { createWorkspaceActions, type LiveRecords, type TaskDraft, type WorkspaceActions } from './workspaceActions';

let server: TestServer;

beforeAll(async () => {
  server = await startTestServer();
});

afterAll(async () => {
  await server?.close();
});

interface Fixture {
  user: TestUser;
  window: TestWindow;
  actions: WorkspaceActions;
  notices: unknown[];
  downloads: { blob: Blob; name: string }[];
  writes: { op: string; type: EntityType; id: string; fields?: Record<string, unknown> }[];
  failWrite: { at: number | null };
}

async function fixture(): Promise<Fixture> {
  const user = await server.createUser();
  const window = await signedInWindow(createApplication(), server, user);
  const notices: unknown[] = [];
  const downloads: { blob: Blob; name: string }[] = [];
  const writes: Fixture['writes'] = [];
  const failWrite = { at: null as number | null };
  const userId = user.user.id;
  const mine = async <T extends { userId?: string; deletedAt?: string | null }>(rows: Promise<T[]>): Promise<T[]> =>
    (await rows).filter((r) => r.userId === userId && !r.deletedAt);
  let live: LiveRecords = {
    tasks: [],
    projects: [],
    tags: [],
    attachments: [],
    habits: [],
    checkins: [],
    habitDays: [new Date()],
    workspaceKey: window.api.api.getWorkspaceKey(),
  };
  const refresh = async (): Promise<void> => {
    const db = window.local.db;
    live = {
      ...live,
      tasks: await mine(db.tasks.toArray()),
      projects: await mine(db.projects.toArray()),
      tags: await mine(db.tags.toArray()),
      attachments: await mine(db.attachments.toArray()),
      habits: await mine(db.habits.toArray()),
      checkins: await mine(db.habitCheckins.toArray()),
    };
  };
  const record = (op: string, type: EntityType, id: string, fields?: Record<string, unknown>): Promise<void> => {
    if (failWrite.at !== null && writes.length === failWrite.at) {
      failWrite.at = null;
      return Promise.reject(new Error('queue refused'));
    }
    writes.push({ op, type, id, fields });
    return Promise.resolve();
  };
  const base = createWorkspaceActions({
    userId: () => window.api.api.getUserId() ?? '',
    database: () => window.local.db,
    writes: {
      upsertEntity: (type, id, fields) =>
        record('upsert', type, id, fields as Record<string, unknown>).then(() => window.data.upsertEntity(type, id, fields)),
      deleteEntity: (type, id) => record('delete', type, id).then(() => window.data.deleteEntity(type, id)),
    },
    live: () => live,
    workspaceKey: () => window.api.api.getWorkspaceKey(),
    requestBlob: (path) => window.api.api.requestBlob(path),
    requestUploadPass: () => window.uploads.requestUploadPass(),
    report: (error) => notices.push(error),
    download: (blob, name) => downloads.push({ blob, name }),
  });
  // Every action sees the lists as they are when it starts, like the hook after a render.
  const actions = Object.fromEntries(
    Object.entries(base).map(([name, action]) => [
      name,
      async (...args: unknown[]) => {
        await refresh();
        return (action as (...a: unknown[]) => unknown)(...args);
      },
    ]),
  ) as unknown as WorkspaceActions;
  return { user, window, actions, notices, downloads, writes, failWrite };
}

async function settled(window: TestWindow): Promise<void> {
  await eventually(
    async () =>
      window.sync.activeSyncEngine.isIdle() && (await window.local.db.outbox.where('status').equals('pending').count()) === 0,
    10000,
    'the outbox to drain',
  );
}

async function serverEntities(user: TestUser, kind: string): Promise<Map<string, Record<string, unknown>>> {
  const snapshot = await server.call<{ entities: Record<string, Record<string, unknown>[]> }>(user, '/api/v1/sync/snapshot');
  const list = snapshot.entities[kind] ?? [];
  return new Map(list.filter((r) => !r.deleted_at).map((r) => [r.id as string, r]));
}

const draft = (title: string, extra: Partial<TaskDraft> = {}): TaskDraft => ({
  title,
  description: '',
  priority: 'none',
  listId: 'inbox',
  dueDate: '',
  tags: [],
  ...extra,
});

describe('tasks', () => {
  it('addTask reuses tags by case-insensitive label, creates the missing ones after the largest sort order, and the task reaches the server', async () => {
    const { window, actions, user } = await fixture();
    await window.data.upsertEntity('tag', 'work', { name: 'Work', colorHex: '#112233', opacity: 1, sortOrder: 7 });
    const day = todayKey(1);
    const id = await actions.addTask(draft('  standup ', { tags: ['#work', 'Focus', '##focus', 'New'], priority: 'high', dueDate: day }), {
      date: day,
      startTime: '08:05',
      endTime: '',
      reminderOffsets: [0, 5],
      rrule: { freq: 'daily', interval: 1 },
    });
    const tags = (await window.local.db.tags.toArray()).sort((a, b) => a.sortOrder - b.sortOrder);
    expect(tags.map((t) => [t.name, t.sortOrder])).toEqual([
      ['Work', 7],
      ['Focus', 9],
      ['New', 10],
    ]);
    const task = await window.local.db.tasks.get(id);
    expect(task).toMatchObject({
      title: 'standup',
      priority: 3,
      projectId: null,
      status: 'todo',
      isAllDay: false,
      reminderOffsets: [0, 5],
      rrule: { freq: 'daily', interval: 1 },
    });
    expect(task!.tagIds).toEqual(['work', tags[1]!.id, tags[2]!.id]);
    expect(localDateKey(new Date(task!.dueAt!))).toBe(day);
    expect(new Date(task!.startAt!).getHours() * 60 + new Date(task!.startAt!).getMinutes()).toBe(8 * 60 + 5);
    await settled(window);
    expect((await serverEntities(user, 'tasks')).get(id)).toMatchObject({ title: 'standup', priority: 3 });
  });

  it('a tag created by one update is found by the next instead of being created twice', async () => {
    const { window, actions } = await fixture();
    const id = await actions.addTask(draft('t'));
    await Promise.all([actions.updateTask(id, { tags: ['Fresh'] }), actions.updateTask(id, { tags: ['fresh', 'Other'] })]);
    await actions.updateTask(id, { tags: ['FRESH'] });
    const names = (await window.local.db.tags.toArray()).map((t) => t.name.toLowerCase()).sort();
    expect(names.filter((n) => n === 'fresh')).toHaveLength(1);
  });

  it.each([
    ['open, no flag', 'todo', undefined, 'completed', ['完成了任务']],
    ['completed, no flag', 'completed', undefined, 'todo', ['重新打开任务']],
    ['abandoned, flag false', 'abandoned', false, 'todo', ['恢复了任务']],
    ['abandoned, flag true', 'abandoned', true, 'completed', ['完成了任务']],
    ['open, flag false', 'todo', false, 'todo', []],
  ] as const)('toggleTask on %s', async (_, status, flag, expected, logs) => {
    const { window, actions } = await fixture();
    await window.data.upsertEntity('task', 'x', taskFields('x', { status }));
    await actions.toggleTask('x', flag);
    const task = await window.local.db.tasks.get('x');
    expect(task!.status).toBe(expected);
    expect(task!.completedAt === null).toBe(expected !== 'completed');
    const comments = await window.local.db.taskComments.where('taskId').equals('x').toArray();
    expect(comments.map((c) => c.content)).toEqual(logs);
  });

  it('does nothing for a task that is not own: missing, tombstoned or another user’s', async () => {
    const { window, actions, writes } = await fixture();
    await window.local.db.tasks.bulkPut([
      { ...taskFields('theirs'), id: 'theirs', userId: 'someone-else', version: 1, deletedAt: null },
      { ...taskFields('gone'), id: 'gone', userId: window.api.api.getUserId(), version: 1, deletedAt: '2026-01-01T00:00:00Z' },
    ] as never);
    for (const id of ['theirs', 'gone', 'missing']) {
      await actions.toggleTask(id);
      await actions.abandonTask(id);
      await actions.updateTask(id, { title: 'changed', subtasks: [] });
    }
    expect(writes).toEqual([]);
  });

  it('a failing activity line goes to the notice and the status change stands', async () => {
    const { window, actions, notices, failWrite } = await fixture();
    await window.data.upsertEntity('task', 'x', taskFields('x'));
    failWrite.at = 1; // the activity comment
    await actions.toggleTask('x');
    expect((await window.local.db.tasks.get('x'))!.status).toBe('completed');
    expect(notices).toHaveLength(1);
  });

  it('updateTask writes one patch of what changed; an empty or unchanged title and an unchanged description write nothing', async () => {
    const { window, actions, writes } = await fixture();
    await window.data.upsertEntity('task', 'x', taskFields('Title', { content: null }));
    await actions.updateTask('x', { title: '   ', description: '' });
    await actions.updateTask('x', { title: ' Title ' });
    expect(writes).toEqual([]);
    await actions.updateTask('x', { title: 'New', description: 'note', priority: 'medium', listId: 'inbox' });
    expect(writes).toEqual([
      { op: 'upsert', type: 'task', id: 'x', fields: { title: 'New', content: 'note', priority: 2, projectId: null } },
    ]);
  });

  it('subtasks: the whole list is diffed into deletes and upserts; an unchanged list writes nothing', async () => {
    const { window, actions, writes } = await fixture();
    await window.data.upsertEntity('task', 'x', taskFields('x'));
    await actions.updateTask('x', {
      subtasks: [
        { id: 'tmp-a', title: 'a', completed: false },
        { id: 'tmp-b', title: 'b', completed: true },
      ],
    });
    const stored = async () =>
      (await window.local.db.subtasks.where('taskId').equals('x').toArray())
        .filter((s) => !s.deletedAt)
        .sort((p, q) => p.sortOrder - q.sortOrder);
    const [a, b] = await stored();
    expect([a!.title, a!.sortOrder, b!.title, b!.isCompleted, b!.sortOrder]).toEqual(['a', 0, 'b', true, 1]);
    expect(a!.id).not.toBe('tmp-a');

    writes.length = 0;
    const same = [
      { id: a!.id, title: 'a', completed: false },
      { id: b!.id, title: 'b', completed: true },
    ];
    await actions.updateTask('x', { subtasks: same });
    expect(writes).toEqual([]);

    // b moves to the top and a is dropped: one delete, one upsert.
    await actions.updateTask('x', { subtasks: [same[1]!] });
    expect(writes.map((w) => [w.op, w.type, w.id, w.fields?.sortOrder])).toEqual([
      ['delete', 'subtask', a!.id, undefined],
      ['upsert', 'subtask', b!.id, 0],
    ]);
    expect((await stored()).map((s) => s.title)).toEqual(['b']);
  });

  it('comments are appended only: known entries are never rewritten or deleted', async () => {
    const { window, actions, writes } = await fixture();
    await window.data.upsertEntity('task', 'x', taskFields('x'));
    await window.data.upsertEntity('taskComment', 'old', { taskId: 'x', kind: 'log', content: '完成了任务' });
    writes.length = 0;
    await actions.updateTask('x', { comments: [{ id: 'new-1', content: 'hello' }, { id: 'old', content: 'edited?' }] });
    expect(writes).toHaveLength(1);
    expect(writes[0]).toMatchObject({ type: 'taskComment', fields: { taskId: 'x', content: 'hello', kind: 'comment' } });
    expect((await window.local.db.taskComments.get('old'))!.content).toBe('完成了任务');
  });
});

describe('rescheduleTasks', () => {
  const yesterday = () => shiftDayKey(todayKey(), -2);

  it('moves open overdue tasks to today, skips done ones, and undoes only tasks left as moved', async () => {
    const { window, actions } = await fixture();
    const due = new Date(`${yesterday()}T09:30:00`).toISOString();
    for (const id of ['a', 'b', 'c']) {
      await window.data.upsertEntity('task', id, taskFields(id, { dueAt: due, startAt: due, status: id === 'c' ? 'completed' : 'todo' }));
    }
    const result = await actions.rescheduleTasks(['a', 'b', 'c']);
    expect(result.count).toBe(2);
    const moved = await window.local.db.tasks.get('a');
    expect(localDateKey(new Date(moved!.dueAt!))).toBe(todayKey());
    expect(new Date(moved!.dueAt!).getHours()).toBe(9);
    expect((await window.local.db.tasks.get('c'))!.dueAt).toBe(due);

    // b is edited after the move: undo leaves it alone.
    const edited = new Date(`${todayKey()}T18:00:00`).toISOString();
    await window.data.upsertEntity('task', 'b', { dueAt: edited });
    await result.undo();
    expect((await window.local.db.tasks.get('a'))!.dueAt).toBe(due);
    expect((await window.local.db.tasks.get('b'))!.dueAt).toBe(edited);
  });

  it('a failure before any move is thrown; a later one goes to the notice and keeps the moves made', async () => {
    const { window, actions, notices, failWrite, writes } = await fixture();
    const due = new Date(`${yesterday()}T09:30:00`).toISOString();
    for (const id of ['a', 'b']) await window.data.upsertEntity('task', id, taskFields(id, { dueAt: due }));
    writes.length = 0;
    failWrite.at = 0;
    await expect(actions.rescheduleTasks(['a', 'b'])).rejects.toThrow('queue refused');
    expect(notices).toHaveLength(0);

    failWrite.at = writes.length + 1;
    const result = await actions.rescheduleTasks(['a', 'b']);
    expect(result.count).toBe(1);
    expect(notices).toHaveLength(1);
    expect(localDateKey(new Date((await window.local.db.tasks.get('a'))!.dueAt!))).toBe(todayKey());
    expect((await window.local.db.tasks.get('b'))!.dueAt).toBe(due);
  });
});

describe('lists and tags', () => {
  it('deleting a list moves its tasks to the Inbox, lifts its child lists to its parent, then deletes it on the server', async () => {
    const { window, actions, user, writes } = await fixture();
    const top = await actions.upsertProject('Top', null);
    const mid = await actions.upsertProject('Mid', '#AABBCC', undefined, { parentId: top });
    const leaf = await actions.upsertProject('Leaf', null, undefined, { parentId: mid });
    await window.data.upsertEntity('task', 'in-mid', taskFields('in mid', { projectId: mid }));
    await window.data.upsertEntity('task', 'in-leaf', taskFields('in leaf', { projectId: leaf }));
    writes.length = 0;
    await actions.deleteProject(mid);
    expect(writes.map((w) => [w.op, w.type, w.id, w.fields])).toEqual([
      ['upsert', 'task', 'in-mid', { projectId: null }],
      ['upsert', 'project', leaf, { parentId: top }],
      ['delete', 'project', mid, undefined],
    ]);
    await settled(window);
    const lists = await serverEntities(user, 'projects');
    expect(lists.has(mid)).toBe(false);
    expect(lists.get(leaf)).toMatchObject({ parent_id: top });
    expect((await serverEntities(user, 'tasks')).get('in-mid')).toMatchObject({ project_id: null });
  });

  it('reorderProjects writes only the lists whose position changed', async () => {
    const { actions, writes } = await fixture();
    const a = await actions.upsertProject('A', null); // sortOrder 1
    const b = await actions.upsertProject('B', null); // 2
    const c = await actions.upsertProject('C', null); // 3
    await actions.reorderProjects([c, a, b]);
    writes.length = 0;
    await actions.reorderProjects([c, b, a, 'unknown']);
    expect(writes.map((w) => [w.id, w.fields])).toEqual([
      [b, { sortOrder: 1 }],
      [a, { sortOrder: 2 }],
    ]);
  });

  it.each([
    ['an empty name', '  ##  ', undefined, 'workspace.tagNameRequired'],
    ['an unknown id', 'x', 'nope', 'workspace.tagMissing'],
    ['another tag’s label', 'WORK', 'other', 'workspace.tagDuplicate'],
  ] as const)('upsertTag refuses %s with the translated text', async (_, name, id, key) => {
    const { window, actions } = await fixture();
    await window.data.upsertEntity('tag', 'work', { name: 'Work', colorHex: null, opacity: 1, sortOrder: 1 });
    await window.data.upsertEntity('tag', 'other', { name: 'Other', colorHex: null, opacity: 1, sortOrder: 2 });
    await expect(actions.upsertTag(name, null, id)).rejects.toThrow(translate(key));
  });

  it('upsertTag of an existing label only recolours it; deleteTag cleans tasks before deleting', async () => {
    const { window, actions, writes } = await fixture();
    await window.data.upsertEntity('tag', 'work', { name: 'Work', colorHex: null, opacity: 1, sortOrder: 1 });
    await window.data.upsertEntity('task', 'x', taskFields('x', { tagIds: ['work', 'keep'] }));
    writes.length = 0;
    expect(await actions.upsertTag('#work', '#123456')).toBe('work');
    expect(writes).toEqual([{ op: 'upsert', type: 'tag', id: 'work', fields: { colorHex: '#123456' } }]);
    writes.length = 0;
    await actions.deleteTag('work');
    expect(writes.map((w) => [w.op, w.type, w.id])).toEqual([
      ['upsert', 'task', 'x'],
      ['delete', 'tag', 'work'],
    ]);
    expect((await window.local.db.tasks.get('x'))!.tagIds).toEqual(['keep']);
  });

  it('upsertProject refuses an empty name and an unknown id', async () => {
    const { actions } = await fixture();
    await expect(actions.upsertProject('  ', null)).rejects.toThrow(translate('workspace.listNameRequired'));
    await expect(actions.upsertProject('x', null, 'nope')).rejects.toThrow(translate('workspace.listMissing'));
  });
});

describe('attachments', () => {
  it('opens an attachment as an opaque download with a cleaned name, and not after a change of account', async () => {
    const { window, actions, downloads, user } = await fixture();
    await window.data.upsertEntity('task', 'x', taskFields('x'));
    await settled(window);
    await actions.uploadAttachments('x', [new File(['<script>alert(1)</script>'], '../../.evil.html', { type: 'text/html' })]);
    const stop = window.uploads.startAttachmentUploadQueue(window.local.db, window.api.api, window.sync.activeSyncEngine, user.user.id);
    await eventually(async () => (await window.local.db.attachments.count()) === 1, 8000, 'the attachment');
    stop();
    const attachment = (await window.local.db.attachments.toArray())[0]!;
    await actions.openAttachment('x', attachment.id);
    expect(downloads).toHaveLength(1);
    expect(downloads[0]!.name).toBe('evil.html');
    expect(downloads[0]!.blob.type).toBe('application/octet-stream');
    expect(await downloads[0]!.blob.text()).toBe('<script>alert(1)</script>');

    window.api.api.setTokens({ ...(await server.createUser()), accessToken: 'a', refreshToken: 'r', userId: 'someone-else' } as never);
    await actions.openAttachment('x', attachment.id);
    expect(downloads).toHaveLength(1);
  });
});

describe('habits', () => {
  it.each([
    ['today', 0, [1, 2, 3, 0]],
    ['a past day', -2, [3, 0, 3]],
  ])('a target-3 habit on %s cycles its count', async (_, shift, counts) => {
    const { window, actions } = await fixture();
    const id = await actions.saveHabit({
      name: ' Read ',
      color: '#2DBE60',
      schedule: { type: 'daily', days: [], weeklyDays: 3, intervalDays: 2, startDate: '', durationDays: 0, section: '其他', showInToday: true },
      targetCount: 3,
      reminderTime: null,
    });
    const day = shiftDayKey(todayKey(), shift);
    const seen: number[] = [];
    for (let i = 0; i < counts.length; i += 1) {
      await actions.toggleHabitDate(id, day);
      const checkin = (await window.local.db.habitCheckins.toArray()).find((c) => c.habitId === id && c.checkinDate === day);
      seen.push(checkin!.count);
    }
    expect(seen).toEqual(counts);
    await actions.toggleHabitDate(id, shiftDayKey(todayKey(), 1));
    expect((await window.local.db.habitCheckins.toArray()).filter((c) => c.checkinDate > todayKey())).toEqual([]);
  });
});
