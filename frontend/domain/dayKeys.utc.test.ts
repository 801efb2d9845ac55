import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'UTC';
});

import { deviceTimeZone, formatZonedDateTime, localDateTimeToIso, taskDateKey, todayKey } from './dayKeys';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('device zone UTC', () => {
  it('reads day keys as local dates, not shifted instants', () => {
    expect(deviceTimeZone).toBe('UTC');
    expect(localDateTimeToIso('2025-03-09')).toBe('2025-03-09T00:00:00.000Z');
    expect(formatZonedDateTime('2025-03-09T23:59:59Z')).toBe('2025-03-09T23:59');
    expect(taskDateKey({ dueAt: '2025-03-08T16:00:00.000Z', startAt: null, isAllDay: true, timezone: 'Asia/Shanghai' })).toBe('2025-03-09');
    expect(taskDateKey({ dueAt: '2025-03-08T16:00:00.000Z', startAt: null, isAllDay: false, timezone: 'Asia/Shanghai' })).toBe('2025-03-08');
  });

  it.each([
    ['2025-12-31T12:00:00Z', 1, '2026-01-01'],
    ['2025-01-01T00:00:00Z', -1, '2024-12-31'],
    ['2024-02-28T23:59:59Z', 1, '2024-02-29'],
  ])('todayKey at %s plus %i is %s', (now, days, expected) => {
    vi.setSystemTime(new Date(now));
    expect(todayKey(days)).toBe(expected);
  });
});
