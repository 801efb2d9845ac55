import { describe, expect, it } from 'vitest';
import { greetingFor } from './greeting';
import { readAnnouncements } from '../../data/announcements';
import { syncStatus } from './useSyncStatusLabel';

describe('greetingFor', () => {
  it.each([
    [4, 'late'],
    [5, 'early'],
    [8, 'early'],
    [9, 'morning'],
    [12, 'noon'],
    [13, 'noon'],
    [14, 'afternoon'],
    [18, 'evening'],
    [22, 'evening'],
    [23, 'late'],
    [0, 'late'],
  ])('hour %i is %s', (hour, band) => {
    const headlines: Record<string, string> = {
      late: 'Still up, Ada?',
      early: 'Good morning, Ada',
      morning: 'Good morning, Ada',
      noon: 'Hi, Ada',
      afternoon: 'Good afternoon, Ada',
      evening: 'Good evening, Ada',
    };
    expect(greetingFor(hour, 'Ada').headline).toBe(headlines[band]);
  });

  it('takes a name literally', () => {
    expect(greetingFor(10, '{name} $& <b>').headline).toBe('Good morning, {name} $& <b>');
    expect(greetingFor(5, 'x').subtitle).toBe('An early start makes a calm day.');
  });
});

describe('syncStatus', () => {
  it.each([
    ['online, nothing pending', { pending: 0, conflicts: 0 }, true, { key: 'app.sync.online' }],
    ['offline with an empty outbox reads as pending 0', { pending: 0, conflicts: 0 }, false, { key: 'app.sync.pending', count: 0 }],
    ['pending online', { pending: 3, conflicts: 0 }, true, { key: 'app.sync.pending', count: 3 }],
    ['conflicts win online', { pending: 3, conflicts: 1 }, true, { key: 'app.sync.conflicts', count: 1 }],
    ['conflicts win offline', { pending: 0, conflicts: 2 }, false, { key: 'app.sync.conflicts', count: 2 }],
  ])('%s', (_name, counts, online, expected) => {
    expect(syncStatus(counts, online)).toEqual(expected);
  });
});

describe('readAnnouncements', () => {
  const one = { id: 'a1', title: 'Maintenance', message: 'Tonight', level: 'maintenance', dismissible: true };
  it.each([
    ['a valid list', [one], [one]],
    ['one element without an id drops them all', [one, { title: 'x' }], []],
    ['an id that is not text', [{ ...one, id: 7 }], []],
    ['an element that is no object', [one, 'text'], []],
    ['an object answer', { items: [one] }, []],
    ['nothing', null, []],
  ])('%s', (_name, answer, expected) => {
    expect(readAnnouncements(answer)).toEqual(expected);
  });

  it('keeps only the fields the banner reads, with safe defaults', () => {
    expect(readAnnouncements([{ id: 'b', title: 5, level: null, dismissible: 'yes', extra: '<script>' }])).toEqual([
      { id: 'b', title: '', level: 'info', dismissible: false },
    ]);
  });
});
