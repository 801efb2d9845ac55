// @vitest-environment node
import ICAL from 'ical.js';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { foldLine, parseCalendar, writeCalendar, zonedTimeToUtc } from './ical';
import { backupTime, csvRows, parseTickTickCsv } from './ticktickCsv';
import { WINDOWS_ZONES } from './windowsZones';
import { startTestServer, type TestServer, type TestUser } from './testing';

let t: TestServer;
let a: TestUser;
beforeEach(async () => {
  t = await startTestServer();
  a = await t.user('alice');
});
afterEach(async () => {
  await t.stop();
});

function upload(path: string, user: TestUser, content: string | Uint8Array<ArrayBuffer>, name: string, field = 'file') {
  const form = new FormData();
  form.append(field, new Blob([content]), name);
  return t.call('POST', path, { token: user.access, body: form });
}

async function tasks(user: TestUser): Promise<Record<string, unknown>[]> {
  return (await t.call('GET', '/api/v1/sync/snapshot', { token: user.access })).body.entities.tasks;
}

const ics = (...components: string[]) => ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//test//EN', ...components, 'END:VCALENDAR', ''].join('\r\n');

const HEADER =
  '"Folder Name","List Name","Title","Kind","Tags","Content","Is Check list","Start Date","Due Date","Reminder","Repeat","Priority","Status","Created Time","Completed Time","Order","Timezone","Is All Day","Is Floating","Column Name","Column Order","View Mode","taskId","parentId"';
const PREAMBLE = '"Date: 2026-12-01+0000"\n"Version: 7.1"\n"Status: \n0 Normal\n1 Completed\n2 Archived"\n';
const csvRow = (cells: Partial<Record<'list' | 'title' | 'tags' | 'content' | 'start' | 'due' | 'priority' | 'status' | 'zone' | 'allDay' | 'id', string>>) =>
  [
    '',
    cells.list ?? 'Inbox',
    cells.title ?? '',
    'TEXT',
    cells.tags ?? '',
    cells.content ?? '',
    'N',
    cells.start ?? '',
    cells.due ?? '',
    '',
    '',
    cells.priority ?? '0',
    cells.status ?? '0',
    '2026-11-01T08:00:00+0000',
    '',
    '1',
    cells.zone ?? 'Asia/Shanghai',
    cells.allDay ?? 'false',
    'false',
    '',
    '',
    'list',
    cells.id ?? '',
    '',
  ]
    .map((cell) => `"${cell.replace(/"/g, '""')}"`)
    .join(',');

describe('subscription feed', () => {
  it('gives the feed path once, serves the calendar there without sign-in, and refuses it after a reset or revoke', async () => {
    expect((await t.call('GET', '/api/v1/calendar/feed-token', { token: a.access })).body).toEqual({ active: false, created_at: null });
    await t.call('POST', '/api/v1/sync/push', {
      token: a.access,
      json: { mutations: [{ client_mutation_id: 'c1', entity_type: 'task', entity_id: 't1', op: 'upsert', payload: { title: 'Dentist, 9:00', due_at: '2026-12-30T01:00:00.000Z' } }] },
    });
    const made = await t.call('POST', '/api/v1/calendar/feed-token', { token: a.access });
    expect(made.status).toBe(201);
    expect(made.body.feed_path).toMatch(/^\/api\/v1\/calendar\/feed\/[A-Za-z0-9_-]{43}\.ics$/);
    const status = (await t.call('GET', '/api/v1/calendar/feed-token', { token: a.access })).body;
    expect(status).toEqual({ active: true, created_at: made.body.created_at });
    expect(JSON.stringify(status)).not.toContain(made.body.feed_path.split('/').pop().slice(0, 20));

    const feed = await t.call('GET', made.body.feed_path);
    expect(feed.status).toBe(200);
    expect(feed.headers.get('content-type')).toBe('text/calendar; charset=utf-8');
    expect(feed.body).toContain('SUMMARY:Dentist\\, 9:00\r\n');
    expect(feed.body).toContain('DUE:20261230T010000Z');
    // The secret stays out of the request log.
    expect(t.lines.some((line) => line.includes(made.body.feed_path))).toBe(false);

    const again = await t.call('POST', '/api/v1/calendar/feed-token', { token: a.access });
    expect((await t.call('GET', made.body.feed_path)).status).toBe(404);
    expect((await t.call('GET', again.body.feed_path)).status).toBe(200);
    expect((await t.call('DELETE', '/api/v1/calendar/feed-token', { token: a.access })).status).toBe(204);
    expect((await t.call('GET', again.body.feed_path)).status).toBe(404);
    expect((await t.call('GET', '/api/v1/calendar/feed-token', { token: a.access })).body).toEqual({ active: false, created_at: null });
  });

  it('keeps only a hash of the secret, across a restart', async () => {
    const made = await t.call('POST', '/api/v1/calendar/feed-token', { token: a.access });
    await t.restart();
    expect((await t.call('GET', made.body.feed_path)).status).toBe(200);
    const { readdirSync, readFileSync } = await import('node:fs');
    const secret = made.body.feed_path.split('/').pop().replace('.ics', '');
    for (const file of readdirSync(t.dataDir)) {
      if (file.endsWith('.json') || file.endsWith('.log')) expect(readFileSync(`${t.dataDir}/${file}`, 'utf8')).not.toContain(secret);
    }
  });

  it.each([
    ['no sign-in', undefined],
    ['a personal access token', 'pat'],
  ])('refuses token management with %s', async (_name, kind) => {
    let token: string | undefined;
    if (kind === 'pat') token = (await t.call('POST', '/api/v1/auth/pats', { token: a.access, json: { name: 'x', scopes: ['read', 'write'] } })).body.token;
    expect((await t.call('POST', '/api/v1/calendar/feed-token', { token })).status).toBe(401);
  });
});

describe('iCalendar import and export', () => {
  it('creates events and to-dos, reports what it skipped, and updates by UID on a second import', async () => {
    const file = ics(
      'BEGIN:VTIMEZONE',
      'TZID:Europe/Berlin',
      'END:VTIMEZONE',
      'BEGIN:VEVENT',
      'UID:meet-1@example.test',
      'SUMMARY:Team <b>meeting</b>',
      'DESCRIPTION:Room 4\\nbring notes\\, please',
      'DTSTART;TZID=Europe/Berlin:20270115T090000',
      'DTEND;TZID=Europe/Berlin:20270115T103000',
      'BEGIN:VALARM',
      'TRIGGER:-PT15M',
      'END:VALARM',
      'END:VEVENT',
      'BEGIN:VTODO',
      'UID:todo-1',
      'SUMMARY:File taxes',
      'DUE;VALUE=DATE:20270401',
      'PRIORITY:1',
      'END:VTODO',
      'BEGIN:VEVENT',
      'UID:broken',
      'SUMMARY:Broken',
      'DTSTART:2027-01-15',
      'END:VEVENT',
      'BEGIN:VJOURNAL',
      'SUMMARY:Diary',
      'END:VJOURNAL',
      'BEGIN:VEVENT',
      'DTSTART:20270101T000000Z',
      'END:VEVENT',
    );
    const first = await upload('/api/v1/calendar/import-ics', a, file, 'cal.ics');
    expect(first.status).toBe(200);
    expect(first.body).toMatchObject({ created: 2, updated: 0, skipped: 3 });
    expect(first.body.warnings).toEqual([
      expect.stringMatching(/"Broken" has a DTSTART that cannot be read; skipped$/),
      expect.stringMatching(/VJOURNAL is not an event or a to-do; skipped$/),
      expect.stringMatching(/VEVENT has no SUMMARY; skipped$/),
    ]);
    const stored = await tasks(a);
    const meeting = stored.find((task) => task.title === 'Team <b>meeting</b>');
    expect(meeting).toMatchObject({
      content: 'Room 4\nbring notes, please',
      start_at: '2027-01-15T08:00:00.000Z',
      end_at: '2027-01-15T09:30:00.000Z',
      is_all_day: false,
      timezone: 'Europe/Berlin',
      status: 'todo',
      ical_uid: 'meet-1@example.test',
    });
    expect(stored.find((task) => task.title === 'File taxes')).toMatchObject({ due_at: '2027-04-01T00:00:00.000Z', is_all_day: true, priority: 3, start_at: null });

    const second = await upload('/api/v1/calendar/import-ics', a, file.replace('Team <b>meeting</b>', 'Team sync'), 'cal.ics');
    expect(second.body).toMatchObject({ created: 0, updated: 2, skipped: 3 });
    const after = await tasks(a);
    expect(after).toHaveLength(2);
    expect(after.find((task) => task.id === meeting?.id)?.title).toBe('Team sync');
  });

  it('exports what it imports and reads its own export back as updates', async () => {
    await upload('/api/v1/calendar/import-ics', a, ics('BEGIN:VEVENT', 'SUMMARY:Trip', 'DTSTART;VALUE=DATE:20270310', 'DTEND;VALUE=DATE:20270313', 'END:VEVENT'), 'a.ics');
    const exported = await t.call('GET', '/api/v1/calendar/export.ics', { token: a.access });
    expect(exported.status).toBe(200);
    expect(exported.headers.get('content-disposition')).toBe('attachment; filename="tovimar.ics"');
    expect(exported.body).toMatch(/DTSTART;VALUE=DATE:20270310\r\nDTEND;VALUE=DATE:20270313\r\n/);
    const back = await upload('/api/v1/calendar/import-ics', a, exported.body, 'tovimar.ics');
    expect(back.body).toMatchObject({ created: 0, updated: 1, skipped: 0, warnings: [] });
    expect((await tasks(a))[0]).toMatchObject({ start_at: '2027-03-10T00:00:00.000Z', end_at: '2027-03-12T00:00:00.000Z', is_all_day: true });
    expect((await t.call('GET', '/api/v1/calendar/export.ics')).status).toBe(401);
  });

  it.each([
    ['a text that is not a calendar', 'hello', 'The file is not an iCalendar file (it must start with BEGIN:VCALENDAR)'],
    ['an unclosed calendar', 'BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n', 'The calendar is not closed with END:VCALENDAR'],
    ['an empty file', '', 'The file is empty'],
    ['bytes that are not UTF-8', new Uint8Array([0x42, 0xff, 0xfe]), 'The file is not UTF-8 text'],
  ])('answers 400 for %s', async (_name, content, detail) => {
    const answer = await upload('/api/v1/calendar/import-ics', a, content, 'x.ics');
    expect(answer).toMatchObject({ status: 400, body: { detail } });
    expect(await tasks(a)).toEqual([]);
  });

  it('joins a line folded inside a character before reading it as UTF-8', async () => {
    const [before, after] = ics('BEGIN:VEVENT', 'DTSTART:20270601T120000Z', 'SUMMARY:@', 'END:VEVENT').split('@') as [string, string];
    const word = Buffer.from('日本語', 'utf8');
    // The fold falls after the first byte of the first character.
    const file = new Uint8Array(Buffer.concat([Buffer.from(before), word.subarray(0, 1), Buffer.from('\r\n '), word.subarray(1), Buffer.from(after)]));
    expect(() => new TextDecoder('utf-8', { fatal: true }).decode(file)).toThrow();
    const answer = await upload('/api/v1/calendar/import-ics', a, file, 'folded.ics');
    expect(answer.body).toMatchObject({ created: 1, skipped: 0, warnings: [] });
    expect((await tasks(a))[0]).toMatchObject({ title: '日本語' });
  });

  it('answers 400 without the field file and 413 for a file past 10 MiB', async () => {
    expect((await upload('/api/v1/calendar/import-ics', a, ics(), 'x.ics', 'other')).status).toBe(400);
    expect((await t.call('POST', '/api/v1/calendar/import-ics', { token: a.access, json: {} })).status).toBe(400);
    const big = await upload('/api/v1/calendar/import-ics', a, new Uint8Array(10 * 1024 * 1024 + 1), 'big.ics');
    expect(big.status).toBe(413);
  });
});

describe('iCalendar reading and writing', () => {
  it.each([
    ['UTC', 'DTSTART:20270601T120000Z', '2027-06-01T12:00:00.000Z', false],
    ['a named zone in summer time', 'DTSTART;TZID=America/New_York:20270601T080000', '2027-06-01T12:00:00.000Z', false],
    ['a floating time (read as UTC, with a warning)', 'DTSTART:20270601T120000', '2027-06-01T12:00:00.000Z', true],
    ['a date', 'DTSTART;VALUE=DATE:20270601', '2027-06-01T00:00:00.000Z', false],
  ])('reads a start in %s', (_name, line, expected, warned) => {
    const parsed = parseCalendar(ics('BEGIN:VEVENT', 'SUMMARY:x', line, 'END:VEVENT'));
    expect(parsed.items[0]?.fields.start_at).toBe(expected);
    expect(parsed.warnings.some((w) => w.startsWith('Times without a time zone'))).toBe(warned);
  });

  it.each([
    ['an unknown zone', 'DTSTART;TZID=Mars/Olympus:20270601T120000', /Unknown time zone "Mars\/Olympus"/, 1],
    ['a repeat rule', 'DTSTART:20270601T120000Z\r\nRRULE:FREQ=WEEKLY', /the repeat rule is not imported/, 1],
    ['an end before the start', 'DTSTART:20270601T120000Z\r\nDTEND:20270601T110000Z', /ends before it starts/, 1],
    ['a changed occurrence', 'DTSTART:20270601T120000Z\r\nRECURRENCE-ID:20270601T120000Z', /changes one occurrence/, 0],
    ['an impossible date', 'DTSTART;VALUE=DATE:20270231', /DTSTART that cannot be read/, 0],
  ])('warns about %s', (_name, lines, warning, items) => {
    const parsed = parseCalendar(ics('BEGIN:VEVENT', 'SUMMARY:x', lines, 'END:VEVENT'));
    expect(parsed.warnings.join('\n')).toMatch(warning);
    expect(parsed.items).toHaveLength(items);
  });

  it('reads folded lines, quoted parameters and a DURATION', () => {
    const parsed = parseCalendar(ics('BEGIN:VEVENT', 'SUMMARY:A long', '  title', 'X-THING;LABEL="a:b;c":v', 'DTSTART:20270601T120000Z', 'DURATION:PT1H30M', 'END:VEVENT'));
    expect(parsed.items[0]?.fields).toMatchObject({ title: 'A long title', end_at: '2027-06-01T13:30:00.000Z' });
  });

  it('folds at 75 octets without splitting a character and escapes text', () => {
    const line = `SUMMARY:${'日'.repeat(40)}`;
    const folded = foldLine(line);
    for (const part of folded.split('\r\n')) expect(Buffer.byteLength(part)).toBeLessThanOrEqual(75);
    expect(folded.split('\r\n ').join('')).toBe(line);
    const text = writeCalendar([{ id: 'x', title: 'a;b,c\\d\ne', status: 'completed', completed_at: '2027-01-01T00:00:00Z', timezone: 'UTC' }], 'T', 0);
    expect(text).toContain('SUMMARY:a\\;b\\,c\\\\d\\ne\r\n');
    expect(text).toContain('STATUS:COMPLETED\r\nCOMPLETED:20270101T000000Z\r\n');
    expect(parseCalendar(text).items[0]?.fields).toMatchObject({ title: 'a;b,c\\d\ne', status: 'completed' });
  });

  it.each([
    ['a day of 25 hours (the autumn change)', 'America/New_York', '2025-11-02T04:00:00Z', '2025-11-02T04:00:00Z', '20251102', '20251103'],
    ['two days ending on a day of 25 hours', 'America/New_York', '2025-11-01T04:00:00Z', '2025-11-02T04:00:00Z', '20251101', '20251103'],
    ['a day of 23 hours (the spring change)', 'America/New_York', '2026-03-08T05:00:00Z', '2026-03-08T05:00:00Z', '20260308', '20260309'],
    ['a day in a zone east of UTC', 'Asia/Shanghai', '2027-01-04T16:00:00Z', '2027-01-04T16:00:00Z', '20270105', '20270106'],
  ])('writes an all-day task over %s with DTEND the calendar day after its last day', (_name, timezone, start, end, dtstart, dtend) => {
    const text = writeCalendar([{ id: 'd', title: 'Day', is_all_day: true, start_at: start, end_at: end, timezone }], 'T', 0);
    expect(text).toContain(`DTSTART;VALUE=DATE:${dtstart}\r\nDTEND;VALUE=DATE:${dtend}\r\n`);
  });

  it.each([
    ['DURATION:P1D', null],
    ['DTEND;VALUE=DATE:20270602', null],
    ['DURATION:P3D', '2027-06-03T00:00:00.000Z'],
    ['DTEND;VALUE=DATE:20270604', '2027-06-03T00:00:00.000Z'],
    ['DURATION:P1W', '2027-06-07T00:00:00.000Z'],
  ])('reads an all-day event from 1 June with %s as ending on its last day', (line, endAt) => {
    const parsed = parseCalendar(ics('BEGIN:VEVENT', 'SUMMARY:x', 'DTSTART;VALUE=DATE:20270601', line, 'END:VEVENT'));
    expect(parsed.items[0]?.fields).toMatchObject({ is_all_day: true, start_at: '2027-06-01T00:00:00.000Z', end_at: endAt });
  });

  it.each([
    [
      'a weekly rule in a zone, its start excluded',
      ['DTSTART;TZID=America/New_York:20270104T090000', 'DTEND;TZID=America/New_York:20270104T100000', 'RRULE:FREQ=WEEKLY;BYDAY=MO,WE', 'EXDATE;TZID=America/New_York:20270104T090000'],
      '2027-01-06T14:00:00.000Z',
      '2027-01-06T15:00:00.000Z',
    ],
    [
      'two exclusions in one EXDATE and one in another',
      ['DTSTART;TZID=America/New_York:20270104T090000', 'RRULE:FREQ=WEEKLY;BYDAY=MO,WE', 'EXDATE;TZID=America/New_York:20270104T090000,20270106T090000', 'EXDATE;TZID=America/New_York:20270111T090000'],
      '2027-01-13T14:00:00.000Z',
      null,
    ],
    ['a daily rule in UTC', ['DTSTART:20270104T090000Z', 'RRULE:FREQ=DAILY', 'EXDATE:20270104T090000Z'], '2027-01-05T09:00:00.000Z', null],
    ['an all-day monthly rule', ['DTSTART;VALUE=DATE:20270131', 'RRULE:FREQ=MONTHLY;BYMONTHDAY=-1', 'EXDATE;VALUE=DATE:20270131'], '2027-02-28T00:00:00.000Z', null],
    ['an exclusion of a later occurrence only', ['DTSTART:20270104T090000Z', 'RRULE:FREQ=DAILY', 'EXDATE:20270105T090000Z'], '2027-01-04T09:00:00.000Z', null],
  ])('reduces %s to the first occurrence EXDATE leaves', (_name, lines, startAt, endAt) => {
    const parsed = parseCalendar(ics('BEGIN:VEVENT', 'SUMMARY:x', ...lines, 'END:VEVENT'));
    expect(parsed.items[0]?.fields).toMatchObject({ start_at: startAt, due_at: startAt, end_at: endAt });
    expect(parsed.warnings.join('\n')).toMatch(/the repeat rule is not imported, only the first occurrence/);
  });

  it('skips an event whose every occurrence is excluded', () => {
    const parsed = parseCalendar(ics('BEGIN:VEVENT', 'SUMMARY:x', 'DTSTART;VALUE=DATE:20270101', 'RRULE:FREQ=DAILY;COUNT=2', 'EXDATE;VALUE=DATE:20270101,20270102', 'END:VEVENT'));
    expect([parsed.items.length, parsed.skipped]).toEqual([0, 1]);
    expect(parsed.warnings.join('\n')).toMatch(/every occurrence of its repeat rule is excluded; skipped/);
  });

  /** A VTIMEZONE with yearly changes, as a calendar program writes one for a zone it names its own way. */
  const vtimezone = (tzid: string, standard: string, daylight: string, standardRule: string, daylightRule: string) => [
    'BEGIN:VTIMEZONE', `TZID:${tzid}`,
    'BEGIN:STANDARD', 'DTSTART:16010101T030000', `TZOFFSETFROM:${daylight}`, `TZOFFSETTO:${standard}`, `RRULE:FREQ=YEARLY;${standardRule}`, 'END:STANDARD',
    'BEGIN:DAYLIGHT', 'DTSTART:16010101T020000', `TZOFFSETFROM:${standard}`, `TZOFFSETTO:${daylight}`, `RRULE:FREQ=YEARLY;${daylightRule}`, 'END:DAYLIGHT',
    'END:VTIMEZONE',
  ].join('\r\n');
  const eastern = vtimezone('Eastern Standard Time', '-0500', '-0400', 'BYDAY=1SU;BYMONTH=11', 'BYDAY=2SU;BYMONTH=3');
  // Offsets of no real zone: only the file's definition can give these instants.
  const invented = vtimezone('My Office', '+0130', '+0330', 'BYDAY=-1SU;BYMONTH=10', 'BYDAY=-1SU;BYMONTH=3');
  const plain = ['BEGIN:VTIMEZONE', 'TZID:(UTC+08:00) Beijing', 'BEGIN:STANDARD', 'DTSTART:16010101T000000', 'TZOFFSETFROM:+0800', 'TZOFFSETTO:+0800', 'END:STANDARD', 'END:VTIMEZONE'].join('\r\n');

  it.each([
    ['a Windows name in summer, by its VTIMEZONE', eastern, 'DTSTART;TZID="Eastern Standard Time":20270601T080000', '2027-06-01T12:00:00.000Z', 'America/New_York'],
    ['a Windows name in winter, by its VTIMEZONE', eastern, 'DTSTART;TZID=Eastern Standard Time:20270105T080000', '2027-01-05T13:00:00.000Z', 'America/New_York'],
    ['a name of its own, in summer', invented, 'DTSTART;TZID=My Office:20270601T120000', '2027-06-01T08:30:00.000Z', 'UTC'],
    ['a name of its own, in winter', invented, 'DTSTART;TZID=My Office:20270105T120000', '2027-01-05T10:30:00.000Z', 'UTC'],
    ['a display name with one offset', plain, 'DTSTART;TZID="(UTC+08:00) Beijing":20270105T090000', '2027-01-05T01:00:00.000Z', 'UTC'],
    ['a Windows name without a VTIMEZONE', '', 'DTSTART;TZID=W. Europe Standard Time:20270601T120000', '2027-06-01T10:00:00.000Z', 'Europe/Berlin'],
    ['an IANA name beside a VTIMEZONE of another name', invented, 'DTSTART;TZID=Asia/Tokyo:20270601T090000', '2027-06-01T00:00:00.000Z', 'Asia/Tokyo'],
  ])('reads a TZID that is %s', (_name, definition, line, startAt, timezone) => {
    const parsed = parseCalendar(ics(...(definition ? [definition] : []), 'BEGIN:VEVENT', 'SUMMARY:x', line, 'END:VEVENT'));
    expect(parsed.items[0]?.fields).toMatchObject({ start_at: startAt, timezone });
    expect(parsed.warnings).toEqual([]);
  });

  it('maps every Windows zone name to a zone the time-zone database knows', () => {
    for (const zone of WINDOWS_ZONES.values()) expect(() => new Intl.DateTimeFormat('en-US', { timeZone: zone })).not.toThrow();
  });

  it('writes files that an independent iCalendar reader reads as the tasks were', () => {
    const tasks = [
      { id: 'a', title: 'Autumn change', is_all_day: true, start_at: '2025-11-02T04:00:00Z', end_at: '2025-11-02T04:00:00Z', timezone: 'America/New_York' },
      { id: 'b', title: `Long ${'日本語'.repeat(30)}`, content: 'line one\nline; two, three', start_at: '2027-06-01T12:00:00Z', end_at: '2027-06-01T13:30:00Z', timezone: 'UTC' },
      { id: 'c', title: 'To do', due_at: '2027-01-05T01:00:00Z', status: 'completed', completed_at: '2027-01-04T00:00:00Z', timezone: 'UTC' },
    ];
    const calendar = new ICAL.Component(ICAL.parse(writeCalendar(tasks, 'Mine', 0)));
    const read = calendar.getAllSubcomponents().map((c) => {
      const text = (name: string) => c.getFirstPropertyValue(name)?.toString() ?? null;
      return [c.name, text('uid'), text('summary'), text('description'), text('dtstart'), text('dtend'), text('due'), text('status')];
    });
    expect(read).toEqual([
      ['vevent', 'a@tovimar', 'Autumn change', null, '2025-11-02', '2025-11-03', null, null],
      ['vevent', 'b@tovimar', tasks[1]?.title, 'line one\nline; two, three', '2027-06-01T12:00:00Z', '2027-06-01T13:30:00Z', null, null],
      ['vtodo', 'c@tovimar', 'To do', null, null, null, '2027-01-05T01:00:00Z', 'COMPLETED'],
    ]);
  });

  it('finds the instant of a wall time in a zone around a change of offset', () => {
    expect(new Date(zonedTimeToUtc([2027, 3, 28, 3, 30, 0], 'Europe/Berlin')).toISOString()).toBe('2027-03-28T01:30:00.000Z');
    expect(new Date(zonedTimeToUtc([2027, 1, 5, 9, 0, 0], 'Asia/Shanghai')).toISOString()).toBe('2027-01-05T01:00:00.000Z');
  });
});

describe('TickTick CSV import', () => {
  it('creates tasks with their lists and tags, skips rows without a title, and adds nothing on a second import', async () => {
    const file =
      PREAMBLE +
      [
        HEADER,
        csvRow({ list: 'Work', title: 'Write report', tags: 'focus, #deep', content: 'Line 1\nLine "2"', due: '2027-01-05T01:00:00+0000', priority: '5', id: '11' }),
        csvRow({ list: 'Inbox', title: 'Buy milk', status: '2', id: '12' }),
        csvRow({ list: 'Work', title: 'Offsite', start: '2027-02-01T16:00:00+0000', due: '2027-02-03T16:00:00+0000', allDay: 'true', id: '13' }),
        csvRow({ title: '', id: '14' }),
      ].join('\n');
    const answer = await upload('/api/v1/import/ticktick-csv', a, file, 'backup.csv');
    expect(answer).toMatchObject({ status: 200, body: { imported: 3, skipped: 1 } });
    const snapshot = (await t.call('GET', '/api/v1/sync/snapshot', { token: a.access })).body.entities;
    expect(snapshot.projects.map((p: { name: string }) => p.name)).toEqual(['Work']);
    expect(snapshot.tags.map((p: { name: string }) => p.name).sort()).toEqual(['deep', 'focus']);
    const report = snapshot.tasks.find((task: { title: string }) => task.title === 'Write report');
    expect(report).toMatchObject({ content: 'Line 1\nLine "2"', due_at: '2027-01-05T01:00:00.000Z', priority: 3, project_id: snapshot.projects[0].id, timezone: 'Asia/Shanghai' });
    expect(report.tag_ids_json).toHaveLength(2);
    expect(snapshot.tasks.find((task: { title: string }) => task.title === 'Buy milk')).toMatchObject({ status: 'completed', project_id: null });
    expect(snapshot.tasks.find((task: { title: string }) => task.title === 'Offsite')).toMatchObject({
      is_all_day: true,
      start_at: '2027-02-01T16:00:00.000Z',
      end_at: '2027-02-03T16:00:00.000Z',
    });

    const again = await upload('/api/v1/import/ticktick-csv', a, file, 'backup.csv');
    expect(again.body).toEqual({ imported: 0, skipped: 4 });
    expect(await tasks(a)).toHaveLength(3);
  });

  it.each([
    ['a file without the header row', 400, 'just,some\ncells,here\n', /not a TickTick backup/],
    ['an unclosed quote', 400, `${HEADER}\n"Work,oops`, /quoted field is not closed/],
    ['an empty file', 400, '', /The file is empty/],
    ['more than 10,000 rows', 413, `${HEADER}\n${`${csvRow({ title: 'x' })}\n`.repeat(10001)}`, /At most 10000 rows/],
  ])('answers %s with %i', async (_name, status, content, detail) => {
    const answer = await upload('/api/v1/import/ticktick-csv', a, content, 'x.csv');
    expect(answer.status).toBe(status);
    expect(answer.body.detail).toMatch(detail);
    expect(await tasks(a)).toEqual([]);
  });

  it('answers 413 for a file past 10 MiB before reading it', async () => {
    const answer = await upload('/api/v1/import/ticktick-csv', a, new Uint8Array(10 * 1024 * 1024 + 1), 'big.csv');
    expect(answer.status).toBe(413);
  });

  it.each([
    ['a,b\r\nc,d', [['a', 'b'], ['c', 'd']]],
    ['"a,1","say ""hi"""\n', [['a,1', 'say "hi"']]],
    ['"two\nlines",x', [['two\nlines', 'x']]],
    [',\n', [['', '']]],
  ])('splits %j into rows', (text, rows) => {
    expect(csvRows(text)).toEqual(rows);
  });

  it.each([
    ['2027-01-05T01:00:00+0000', '2027-01-05T01:00:00.000Z'],
    ['2027-01-05T09:00:00+0800', '2027-01-05T01:00:00.000Z'],
    ['2027-01-05 01:00:00Z', '2027-01-05T01:00:00.000Z'],
    ['', null],
    ['soon', null],
  ])('reads the backup time %j', (text, iso) => {
    expect(backupTime(text)).toBe(iso);
  });

  it('finds the header after the preamble and reads a byte-order mark', () => {
    const parsed = parseTickTickCsv(new TextEncoder().encode(`\uFEFF${PREAMBLE}${HEADER}\n${csvRow({ title: 'One', zone: 'Nowhere/City' })}\n`));
    expect(parsed.tasks.map((task) => [task.fields.title, task.fields.timezone, task.listName])).toEqual([['One', 'UTC', null]]);
  });
});
