import { beforeEach, describe, expect, it } from 'vitest';
import type { SmartFilterRecord, TagRecord, TaskRecord } from '../../ground/entities';
import { clampMenu, moveId, orderByIds, readLocalTagOrder, SidebarCounter, sidebarCounts, tagItems, tagOrderInForce, TAG_ORDER_PREFIX, unfinishedPerList, type CountedTask } from './sidebarModel';

const item = (id: string) => ({ id });
const ids = (items: { id: string }[]) => items.map((i) => i.id);

describe('orderByIds', () => {
  it.each([
    ['no ids keep the order', ['a', 'b', 'c'], [], ['a', 'b', 'c']],
    ['listed ids first', ['a', 'b', 'c'], ['c', 'a'], ['c', 'a', 'b']],
    ['a new item after the ordered ones', ['a', 'b', 'new'], ['b', 'a'], ['b', 'a', 'new']],
    ['deleted ids in the order are ignored', ['a', 'c'], ['x', 'c', 'y', 'a'], ['c', 'a']],
    ['unlisted items keep their own order', ['n1', 'a', 'n2'], ['a'], ['a', 'n1', 'n2']],
  ])('%s', (_name, items, order, expected) => {
    expect(ids(orderByIds(items.map(item), order))).toEqual(expected);
  });
});

describe('moveId', () => {
  it.each([
    ['down onto a later item', ['a', 'b', 'c', 'd'], 'a', 'c', ['b', 'c', 'a', 'd']],
    ['up onto an earlier item', ['a', 'b', 'c', 'd'], 'd', 'b', ['a', 'd', 'b', 'c']],
    ['onto itself', ['a', 'b'], 'a', 'a', ['a', 'b']],
    ['an unknown target', ['a', 'b'], 'a', 'z', ['a', 'b']],
  ])('%s', (_name, order, dragged, target, expected) => {
    expect(moveId(order, dragged, target)).toEqual(expected);
  });
});

describe('tag order in force', () => {
  beforeEach(() => localStorage.clear());

  it('prefers the synced order, then the same user’s local copy', () => {
    localStorage.setItem(`${TAG_ORDER_PREFIX}u1`, JSON.stringify(['t2', 7, 't1']));
    localStorage.setItem(`${TAG_ORDER_PREFIX}u2`, JSON.stringify(['other']));
    expect(tagOrderInForce(['s1'], 'u1')).toEqual(['s1']);
    expect(tagOrderInForce(undefined, 'u1')).toEqual(['t2', 't1']);
    expect(tagOrderInForce(undefined, 'u3')).toBeNull();
  });

  it.each([['not JSON', '[x'], ['an object', '{"a":1}']])('reads %s as no local copy', (_name, text) => {
    localStorage.setItem(`${TAG_ORDER_PREFIX}u1`, text);
    expect(readLocalTagOrder('u1')).toBeNull();
  });
});

const view = (fields: Partial<CountedTask>): CountedTask => ({ status: 'todo', completed: false, priority: 'none', listId: 'inbox', dueDate: '', tags: [], ...fields });
const record = (fields: Partial<TaskRecord>) => ({ id: 'r', status: 'todo', priority: 0, projectId: null, tagIds: [], dueAt: null, startAt: null, isAllDay: false, timezone: 'UTC', deletedAt: null, ...fields }) as TaskRecord;

describe('sidebarCounts', () => {
  const today = '2026-03-10';
  const tasks = [
    view({ dueDate: today, priority: 'high', tags: ['#Work'] }),
    view({ dueDate: '2026-03-16', listId: 'l1', tags: ['#work'] }),
    view({ dueDate: '2026-03-17', listId: 'l1' }),
    view({ dueDate: '2026-03-09' }),
    view({ dueDate: today, completed: true, status: 'completed', tags: ['#Work'] }),
    view({ dueDate: today, status: 'abandoned', listId: 'l1', priority: 'high' }),
  ];
  const counts = sidebarCounts(tasks, [record({ priority: 3 }), record({ priority: 3, status: 'completed' })], [{ id: 'f1', query: { priority: 3 } } as unknown as SmartFilterRecord], today);

  it('counts open tasks per smart list', () => {
    expect({ today: counts.today, next7: counts.next7, inbox: counts.inbox, filter: counts.filter, abandoned: counts.abandoned }).toEqual({
      today: 1,
      next7: 2,
      inbox: 2,
      filter: 1,
      abandoned: 1,
    });
  });

  it('counts lists exactly and tags by the label as stored', () => {
    expect(counts.lists.get('l1')).toBe(2);
    expect(counts.tags.get('#Work')).toBe(1);
    expect(counts.tags.get('#work')).toBe(1);
  });

  it('counts smart filters over todo records', () => {
    expect(counts.smart.get('f1')).toBe(1);
  });

  it('counts unfinished tasks per list for the "more" page, abandoned included', () => {
    expect(unfinishedPerList(tasks).get('l1')).toBe(3);
  });

  it('builds tag items with their labels and counts in the order in force', () => {
    const tags = [
      { id: 'a', name: 'Work', colorHex: '#112233' },
      { id: 'b', name: 'work', colorHex: null },
    ] as TagRecord[];
    expect(tagItems(tags, counts.tags, ['b'])).toEqual([
      { id: 'b', label: '#work', color: null, count: 1 },
      { id: 'a', label: '#Work', color: '#112233', count: 1 },
    ]);
  });
});

describe('SidebarCounter', () => {
  const today = '2026-03-10';
  type Pair = { view: CountedTask; record: TaskRecord };
  const days = ['', today, '2026-03-09', '2026-03-12', '2026-03-16', '2026-03-20'];
  const pairs: Pair[] = Array.from({ length: 40 }, (_, i) => {
    const status = i % 7 === 0 ? 'completed' : i % 11 === 0 ? 'abandoned' : 'todo';
    const listId = i % 3 === 0 ? 'inbox' : `l${i % 4}`;
    const priority = i % 5 === 0 ? 3 : 0;
    return {
      view: view({ status, completed: status === 'completed', listId, priority: priority === 3 ? 'high' : 'none', dueDate: days[i % days.length]!, tags: i % 2 ? ['#a'] : ['#a', '#b'] }),
      record: record({ id: `t${i}`, status, priority, projectId: listId === 'inbox' ? null : listId, tagIds: i % 2 ? ['a'] : ['a', 'b'] }),
    };
  });
  const filters = [
    { id: 'high', query: { priority: 3 } },
    { id: 'l1', query: { projectId: 'l1' } },
    { id: 'tagged', query: { tagIds: ['b'] } },
  ] as unknown as SmartFilterRecord[];
  const edit = (index: number, viewFields: Partial<CountedTask>, recordFields: Partial<TaskRecord>) => (list: Pair[]) =>
    list.map((pair, i) => (i === index ? { view: { ...pair.view, ...viewFields }, record: { ...pair.record, ...recordFields } } : pair));
  const changes: [string, (list: Pair[]) => Pair[]][] = [
    ['complete', edit(1, { status: 'completed', completed: true }, { status: 'completed' })],
    ['reopen', edit(7, { status: 'todo', completed: false }, { status: 'todo' })],
    ['abandon', edit(2, { status: 'abandoned' }, { status: 'abandoned' })],
    ['move to another list', edit(4, { listId: 'l1' }, { projectId: 'l1' })],
    ['move to the inbox', edit(5, { listId: 'inbox' }, { projectId: null })],
    ['retag', edit(6, { tags: ['#c', '#c'] }, { tagIds: ['c'] })],
    ['untag the last of a tag', edit(8, { tags: [] }, { tagIds: [] })],
    ['change the date', edit(1, { dueDate: '2026-03-25' }, {})],
    ['raise the priority', edit(2, { priority: 'high' }, { priority: 3 })],
    ['delete', (list) => list.filter((_, i) => i !== 3)],
    ['add', (list) => [...list, { view: view({ dueDate: today, listId: 'l9', tags: ['#new'] }), record: record({ id: 'n', projectId: 'l9' }) }]],
    ['reorder', (list) => [...list].reverse()],
    ['no change', (list) => list],
  ];

  it.each(changes)('%s gives the counts of a full count', (_name, change) => {
    const counter = new SidebarCounter();
    counter.update(pairs.map((p) => p.view), pairs.map((p) => p.record), filters, today);
    const after = change(pairs);
    const views = after.map((p) => p.view);
    const records = after.map((p) => p.record);
    expect(counter.update(views, records, filters, today)).toEqual(sidebarCounts(views, records, filters, today));
  });

  it('stays equal to a full count over a run of changes', () => {
    const counter = new SidebarCounter();
    let list = pairs;
    for (const [, change] of changes) {
      list = change(list);
      const views = list.map((p) => p.view);
      const records = list.map((p) => p.record);
      expect(counter.update(views, records, filters, today)).toEqual(sidebarCounts(views, records, filters, today));
    }
  });
});

describe('clampMenu', () => {
  it.each([
    ['inside', 100, 100, { x: 100, y: 100 }],
    ['near the bottom right corner', 1000, 700, { x: 852, y: 604 }],
    ['past the top left', -5, 2, { x: 8, y: 8 }],
  ])('%s', (_name, x, y, expected) => {
    expect(clampMenu(x, y, 1000, 700)).toEqual(expected);
  });
});
