import { describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import { session, task } from '../domain/testRecords';
import { useI18nStore } from '../i18n';
import { focusStatusOf, widgetFeedSignature } from './widgetFeed';

const NOW = new Date('2026-03-10T02:00:00.000Z'); // 10:00 on the 10th in Shanghai

describe('widget feed', () => {
  it.each([
    ['none', [], 'idle'],
    ['a newer running over an older paused', [session({ status: 'paused', startedAt: '2026-03-10T00:00:00Z' }), session({ status: 'running', startedAt: '2026-03-10T01:00:00Z' })], 'running'],
    ['a newer paused over an older running', [session({ status: 'running', startedAt: '2026-03-10T00:00:00Z' }), session({ status: 'paused', startedAt: '2026-03-10T01:00:00Z' })], 'paused'],
    ['finished and deleted sessions count for nothing', [session({ status: 'completed' }), session({ status: 'running', deletedAt: 'x' })], 'idle'],
  ])('focus status: %s', (_name, sessions, status) => {
    expect(focusStatusOf(sessions)).toBe(status);
  });

  it("lists today's tasks in the device zone, open ones first, by sort order", () => {
    useI18nStore.getState().setLanguage('en-US');
    const tasks = [
      task({ id: 'done', status: 'completed', sortOrder: 1, dueAt: '2026-03-10T05:00:00Z' }),
      task({ id: 'late', sortOrder: 5, startAt: '2026-03-10T15:00:00Z' }), // 23:00 local
      task({ id: 'first', sortOrder: 2, dueAt: '2026-03-09T16:30:00Z' }), // 00:30 local
      task({ id: 'tomorrow', dueAt: '2026-03-10T16:30:00Z' }),
      task({ id: 'abandoned', status: 'abandoned', dueAt: '2026-03-10T05:00:00Z' }),
      task({ id: 'undated' }),
    ];
    const [items, status, label] = JSON.parse(widgetFeedSignature(tasks, 'paused', NOW)) as [{ id: string }[], string, string];
    expect(items.map((i) => i.id)).toEqual(['first', 'late', 'done']);
    expect(items[2]).toEqual({ id: 'done', title: 'Task', completed: true, version: 1 });
    expect([status, label]).toEqual(['paused', 'Focus paused']);
  });

  it('changes with what the widget shows, not with other days', () => {
    useI18nStore.getState().setLanguage('en-US');
    const base = [task({ id: 'a', dueAt: '2026-03-10T05:00:00Z' }), task({ id: 'b', dueAt: '2026-03-11T05:00:00Z' })];
    const signature = widgetFeedSignature(base, 'idle', NOW);
    const tomorrowDone = [base[0]!, { ...base[1]!, status: 'completed' as const }];
    expect(widgetFeedSignature(tomorrowDone, 'idle', NOW)).toBe(signature);
    expect(widgetFeedSignature([{ ...base[0]!, version: 2 }, base[1]!], 'idle', NOW)).not.toBe(signature);
    useI18nStore.getState().setLanguage('zh-CN');
    expect(widgetFeedSignature(base, 'idle', NOW)).not.toBe(signature);
    useI18nStore.getState().setLanguage('en-US');
  });
});
