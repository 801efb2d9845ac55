import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import type { AttachmentRecord, SubtaskRecord, TaskCommentRecord } from '../ground/entities';
import { translateIn, useI18nStore, type Locale, type MessageKey } from '../i18n';
import {
  activityLabel,
  applyTaskTransition,
  completionTransition,
  findTagByName,
  isTagLabelTaken,
  listSubtree,
  newTaskRecord,
  nextSortOrder,
  normalizeTagNames,
  priorityIndex,
  priorityName,
  resolveTagNames,
  statusTargetTransition,
  tagKey,
  toggleTaskCompletion,
  toTaskView,
} from './taskRules';
import { recordingWrites } from './testWrites';
import { tag, task } from './testRecords';

const setLocale = (locale: Locale) => useI18nStore.setState({ locale });
const now = new Date('2025-03-09T04:00:00Z'); // 12:00 on 9 March in Shanghai

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(now);
  setLocale('en-US');
});
afterEach(() => vi.useRealTimers());

describe('vocabulary and new records', () => {
  it('maps priorities both ways', () => {
    expect([0, 1, 2, 3].map(priorityName)).toEqual(['none', 'low', 'medium', 'high']);
    expect(priorityName(7)).toBe('none');
    expect(['none', 'high', 'urgent'].map(priorityIndex)).toEqual([0, 3, -1]);
  });

  it.each([
    [[], 1],
    [[{ sortOrder: -5 }], 1],
    [[{ sortOrder: 4 }, { sortOrder: 9 }, { sortOrder: 2 }], 10],
    [[{ sortOrder: 2147483647 }], 2147483647],
    [[{ sortOrder: 3 }, { sortOrder: Number.NaN }, { sortOrder: '12' }, { sortOrder: null }, {}], 4],
  ])('nextSortOrder of %j is %i', (records, next) => {
    expect(nextSortOrder(records)).toBe(next);
  });

  it('makes an all-day task for a date and an undated one without', () => {
    const dated = newTaskRecord('u1', 'Pay rent', 'p1', 2, '2025-03-09', ['a'], 3);
    expect(dated).toEqual({
      userId: 'u1', title: 'Pay rent', content: null, projectId: 'p1', priority: 2, tagIds: ['a'], sortOrder: 3,
      status: 'todo', completedAt: null, isAllDay: true, startAt: null, endAt: null,
      dueAt: '2025-03-08T16:00:00.000Z', timezone: 'Asia/Shanghai', rrule: null, reminderOffsets: [],
    });
    const undated = newTaskRecord('u1', 'Later', null, 0, '', [], 1);
    expect([undated.isAllDay, undated.dueAt]).toEqual([false, null]);
  });
});

describe('tags', () => {
  it.each([
    ['##work', '#work'],
    ['Work', '#Work'],
    ['#', '#'],
  ])('tagKey(%s) is %s', (name, label) => {
    expect(tagKey(name)).toBe(label);
  });

  it('normalises typed names', () => {
    expect(normalizeTagNames('#Work', ['work', '  '], '#')).toEqual(['Work']);
    expect(normalizeTagNames([' #a ', 'b'], '##B', 'c')).toEqual(['a', 'b', 'c']);
  });

  it('matches typed names by label ignoring case and skips tombstoned tags', () => {
    const tags = [tag('t1', 'Work'), tag('t2', 'home', { deletedAt: '2025-01-02T00:00:00Z' })];
    expect(findTagByName(tags, '#WORK')?.id).toBe('t1');
    expect(findTagByName(tags, 'work')?.id).toBe('t1');
    expect(findTagByName(tags, 'home')).toBeUndefined();
    expect(resolveTagNames(tags, ['#work', 'Home', 'WORK', 'new'])).toEqual({ existing: [tags[0]], create: ['Home', 'new'] });
    const live = [tag('t1', 'Work'), tag('t3', 'Play')];
    expect([isTagLabelTaken(live, '##work', 't3'), isTagLabelTaken(live, 'WORK', 't1'), isTagLabelTaken(tags, 'home', 't1')]).toEqual([true, false, false]);
  });

  it('collects a list subtree and stops on cycles', () => {
    const lists = [
      { id: 'a', parentId: null },
      { id: 'b', parentId: 'a' },
      { id: 'c', parentId: 'b' },
      { id: 'd', parentId: null },
      { id: 'x', parentId: 'y' },
      { id: 'y', parentId: 'x' },
    ];
    expect([...listSubtree(lists, 'a')].sort()).toEqual(['a', 'b', 'c']);
    expect([...listSubtree(lists, 'x')].sort()).toEqual(['x', 'y']);
    expect([...listSubtree(lists, 'gone')]).toEqual(['gone']);
  });
});

describe('status transitions', () => {
  it.each([
    ['todo', 'completed', true, '完成了任务'],
    ['abandoned', 'completed', true, '完成了任务'],
    ['completed', 'todo', false, '重新打开任务'],
  ] as const)('toggling a %s task makes it %s and logs it', async (from, status, stamped, sentence) => {
    const writes = recordingWrites();
    await toggleTaskCompletion(writes, task({ status: from }), now);
    expect(writes.calls[0]).toEqual({
      op: 'upsert', type: 'task', id: 't1',
      fields: { status, completedAt: stamped ? now.toISOString() : null },
    });
    expect(writes.calls[1]).toMatchObject({ op: 'upsert', type: 'taskComment', fields: { userId: 'u1', taskId: 't1', content: sentence, kind: 'log' } });
    expect(writes.calls[1]?.id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it('keeps the status write when the log write fails, and reports the failure', async () => {
    const writes = recordingWrites();
    writes.failAt.add(1);
    await expect(applyTaskTransition(writes, task(), 'abandon', now)).rejects.toThrow('write 1 failed');
    expect(writes.calls).toEqual([{ op: 'upsert', type: 'task', id: 't1', fields: { status: 'abandoned', completedAt: null } }]);
  });

  it('does not log when the status write fails', async () => {
    const writes = recordingWrites();
    writes.failAt.add(0);
    await expect(toggleTaskCompletion(writes, task(), now)).rejects.toThrow();
    expect(writes.calls).toEqual([]);
  });

  it.each([
    ['todo', undefined, 'complete'],
    ['completed', undefined, 'reopen'],
    ['abandoned', undefined, 'complete'],
    ['abandoned', false, 'restore'],
    ['abandoned', true, 'complete'],
    ['todo', false, null],
    ['completed', true, null],
    ['todo', true, 'complete'],
    ['completed', false, 'reopen'],
  ] as const)('the main window toggle of a %s task asked for %s is %s', (status, completed, transition) => {
    expect(completionTransition(task({ status }), 'u1', completed)).toBe(transition);
  });

  it('leaves missing, foreign and tombstoned tasks alone', () => {
    expect(completionTransition(undefined, 'u1')).toBeNull();
    expect(completionTransition(task({ userId: 'u2' }), 'u1')).toBeNull();
    expect(completionTransition(task({ deletedAt: '2025-03-01T00:00:00Z' }), 'u1')).toBeNull();
    expect(statusTargetTransition(task({ userId: 'u2' }), 'u1', 'abandoned')).toBeNull();
  });

  it.each([
    ['todo', 'abandoned', 'abandon'],
    ['completed', 'abandoned', 'abandon'],
    ['abandoned', 'abandoned', null],
    ['abandoned', 'todo', 'restore'],
    ['completed', 'todo', 'reopen'],
    ['todo', 'todo', null],
  ] as const)('a %s task set to %s is %s', (status, target, transition) => {
    expect(statusTargetTransition(task({ status }), 'u1', target)).toBe(transition);
  });
});

describe('activity labels', () => {
  it('translates only the exact stored sentences', () => {
    expect(activityLabel('完成了任务')).toBe('Completed the task');
    expect(activityLabel('完成了任务 ')).toBe('完成了任务 ');
    expect(activityLabel('A note')).toBe('A note');
    for (const [sentence, key] of [['重新打开任务', 'tasks.activityReopened'], ['放弃了任务', 'tasks.activityAbandoned'], ['恢复了任务', 'tasks.activityRestored']]) {
      expect(activityLabel(sentence as string)).toBe(translateIn('en-US', key as MessageKey));
    }
    setLocale('zh-CN');
    expect(activityLabel('完成了任务')).toBe('完成了任务');
    expect(activityLabel('toString')).toBe('toString');
  });
});

describe('toTaskView', () => {
  const row = <T,>(fields: T) => ({ version: 1, updatedAt: '2025-01-01T00:00:00Z', deletedAt: null, userId: 'u1', taskId: 't1', ...fields });
  const subtasks = [
    row({ id: 's2', title: 'second', isCompleted: true, sortOrder: 2, createdAt: '' }),
    row({ id: 's1', title: 'first', isCompleted: false, sortOrder: 1, createdAt: '' }),
    row({ id: 'sx', title: 'other task', isCompleted: false, sortOrder: 0, createdAt: '', taskId: 't2' }),
  ] as SubtaskRecord[];
  const comments = [
    row({ id: 'c2', kind: 'log', content: '完成了任务', createdAt: '2025-03-09T02:00:00Z' }),
    row({ id: 'c3', kind: 'ai_note', content: 'Summary', createdAt: '2025-03-09T02:00:00.500Z' }),
    row({ id: 'c1', kind: 'comment', content: 'mine', createdAt: '2025-03-09T09:30:00+08:00' }),
  ] as TaskCommentRecord[];
  const attachments = [
    row({ id: 'a1', filename: 'a.png', mimeType: 'image/png', sizeBytes: 1023, sha256: '', createdAt: '' }),
    row({ id: 'a2', filename: 'b.pdf', mimeType: 'application/pdf', sizeBytes: 1536, sha256: '', createdAt: '' }),
    row({ id: 'a3', filename: 'c.txt', mimeType: 'text/plain', sizeBytes: 0, sha256: '', createdAt: '' }),
  ] as AttachmentRecord[];
  const tags = [tag('g1', 'Work'), tag('g2', '#home')];

  it('derives every field', () => {
    const view = toTaskView(
      task({ content: null, priority: 3, tagIds: ['g2', 'gone', 'g1'], dueAt: '2025-03-10T01:30:00Z', reminderOffsets: null as unknown as number[] }),
      tags, subtasks, comments, attachments, now,
    );
    expect(view).toMatchObject({
      description: '', completed: false, priority: 'high', listId: 'inbox', dueDate: '2025-03-10',
      dueLabel: 'Mon, March 10 · 09:30', tags: ['#home', '#Work'], reminderOffsets: [],
      subtasks: [{ id: 's1', title: 'first', completed: false }, { id: 's2', title: 'second', completed: true }],
      attachments: [
        { id: 'a1', name: 'a.png', type: 'image', size: '1023 B' },
        { id: 'a2', name: 'b.pdf', type: 'pdf', size: '2 KB' },
        { id: 'a3', name: 'c.txt', type: 'doc', size: '0 B' },
      ],
    });
    expect(view.lunarTag).toBe(new Intl.DateTimeFormat('en-US-u-ca-chinese', { month: 'long', day: 'numeric' }).format(new Date(2025, 2, 10, 12)));
    // Ordered by instant: 09:30+08:00 is 01:30Z, before 02:00Z and 02:00:00.500Z.
    expect(view.comments.map((c) => [c.id, c.type, c.author, c.content])).toEqual([
      ['c1', 'note', translateIn('en-US', 'tasks.me'), 'mine'],
      ['c2', 'activity', translateIn('en-US', 'tasks.systemAuthor'), 'Completed the task'],
      ['c3', 'ai-extract', 'AI', 'Summary'],
    ]);
    expect(view.comments[0]?.timestamp).toBe(new Intl.DateTimeFormat('en-US', { dateStyle: 'short', timeStyle: 'short' }).format(new Date('2025-03-09T01:30:00Z')));
  });

  it.each([
    [{ dueAt: '2025-03-09T01:30:00Z' }, 'en-US', 'Today · 09:30'],
    [{ dueAt: '2025-03-08T16:00:00.000Z', isAllDay: true }, 'en-US', 'Today'],
    [{ startAt: '2025-03-11T06:05:00Z' }, 'en-US', 'Tue, March 11 · 14:05'],
    [{ dueAt: '2025-03-09T16:00:00Z' }, 'en-US', 'Mon, March 10 · 00:00'],
    [{ dueAt: '2025-03-11T06:05:00Z' }, 'zh-CN', `${new Intl.DateTimeFormat('zh-CN', { month: 'long', day: 'numeric', weekday: 'short' }).format(new Date(2025, 2, 11, 12))} · 14:05`],
    [{ dueAt: '2025-03-09T01:30:00Z' }, 'zh-CN', '今天 · 09:30'],
    [{}, 'en-US', ''],
  ] as const)('labels the day of %j in %s as %s', (fields, locale, label) => {
    setLocale(locale);
    const view = toTaskView(task(fields), [], [], [], [], now);
    expect(view.dueLabel).toBe(label);
    expect(view.lunarTag === '').toBe(label === '');
  });

  it('reads lists, descriptions and completion', () => {
    const view = toTaskView(task({ projectId: 'p9', content: 'text', status: 'completed' }), [], [], [], [], now);
    expect([view.listId, view.description, view.completed, view.status]).toEqual(['p9', 'text', true, 'completed']);
  });

  it.each([42, ['a'], { text: 'a' }])('reads text fields holding %j as empty text', (value) => {
    const base = { userId: 'u1', version: 1, createdAt: now.toISOString(), updatedAt: now.toISOString(), deletedAt: null, taskId: 't1' };
    const view = toTaskView(
      task({ title: value, content: value } as never),
      [],
      [{ ...base, id: 's1', title: value, isCompleted: false, sortOrder: 1 } as never],
      [{ ...base, id: 'c1', kind: 'comment', content: value } as never],
      [{ ...base, id: 'a1', filename: value, mimeType: 'text/plain', sizeBytes: 1, sha256: '' } as never],
      now,
    );
    expect([view.title, view.description, view.subtasks[0]!.title, view.comments[0]!.content, view.attachments[0]!.name]).toEqual(['', '', '', '', '']);
  });
});
