// iCalendar reading and writing for the calendar import, export and subscription feed: tasks
// with a start become events, the others to-dos.

import ICAL from 'ical.js';
import type { Json } from './http';
import { WINDOWS_ZONES } from './windowsZones';

/** The task fields an imported component sets. */
export interface ImportedItem {
  uid: string | null;
  fields: {
    title: string;
    content: string | null;
    is_all_day: boolean;
    start_at: string | null;
    end_at: string | null;
    due_at: string | null;
    timezone: string;
    status: 'todo' | 'completed';
    completed_at: string | null;
    priority: number;
  };
}

export interface ParsedCalendar {
  items: ImportedItem[];
  /** Components that were not imported. */
  skipped: number;
  warnings: string[];
}

interface Property {
  name: string;
  params: Map<string, string>;
  value: string;
}

interface Component {
  kind: string;
  line: number;
  props: Property[];
  /** The content lines from BEGIN to END, kept for time-zone definitions only. */
  raw?: string[];
}

const MAX_WARNINGS = 50;
const IMPORTED = new Set(['VEVENT', 'VTODO']);
/** Components inside a calendar that carry no task and are passed over without a word. */
const QUIET = new Set(['VTIMEZONE', 'STANDARD', 'DAYLIGHT', 'VALARM']);

export class CalendarFormatError extends Error {}

/**
 * The content lines of a file, each with the number of its first physical line. Folded lines are
 * joined as bytes and only then read as UTF-8, since a fold may fall inside a character.
 */
function contentLines(input: string | Uint8Array): { text: string; line: number }[] {
  const bytes = typeof input === 'string' ? Buffer.from(input, 'utf8') : input;
  const decoder = new TextDecoder('utf-8', { fatal: true });
  const lines: { text: string; line: number }[] = [];
  let current: { parts: Uint8Array[]; line: number } | undefined;
  const flush = () => {
    if (!current) return;
    try {
      lines.push({ text: decoder.decode(Buffer.concat(current.parts)), line: current.line });
    } catch {
      throw new CalendarFormatError('The file is not UTF-8 text');
    }
  };
  let start = 0;
  let number = 0;
  for (let i = 0; i <= bytes.length; i++) {
    const byte = bytes[i];
    if (i < bytes.length && byte !== 0x0a && byte !== 0x0d) continue;
    const raw = bytes.subarray(start, i);
    number += 1;
    if (byte === 0x0d && bytes[i + 1] === 0x0a) i += 1;
    start = i + 1;
    if ((raw[0] === 0x20 || raw[0] === 0x09) && current) current.parts.push(raw.subarray(1));
    else if (raw.length > 0) {
      flush();
      current = { parts: [raw], line: number };
    }
  }
  flush();
  return lines;
}

/** Splits `NAME;PARAM=value;PARAM="quoted":value`, or nothing for a line without a colon. */
function parseProperty(text: string): Property | undefined {
  let i = 0;
  let quoted = false;
  for (; i < text.length; i++) {
    const c = text[i];
    if (c === '"') quoted = !quoted;
    else if (c === ':' && !quoted) break;
  }
  if (i === text.length) return undefined;
  const head = text.slice(0, i);
  const parts: string[] = [];
  let current = '';
  quoted = false;
  for (const c of head) {
    if (c === '"') quoted = !quoted;
    if (c === ';' && !quoted) {
      parts.push(current);
      current = '';
    } else current += c;
  }
  parts.push(current);
  const params = new Map<string, string>();
  for (const part of parts.slice(1)) {
    const eq = part.indexOf('=');
    if (eq > 0) params.set(part.slice(0, eq).toUpperCase(), part.slice(eq + 1).replace(/^"|"$/g, ''));
  }
  return { name: (parts[0] ?? '').toUpperCase(), params, value: text.slice(i + 1) };
}

export function unescapeText(value: string): string {
  return value.replace(/\\([\\;,nN])/g, (_m, c: string) => (c === 'n' || c === 'N' ? '\n' : c));
}

export function escapeText(value: string): string {
  return value.replace(/\\/g, '\\\\').replace(/;/g, '\\;').replace(/,/g, '\\,').replace(/\r\n|\r|\n/g, '\\n');
}

function isTimeZone(name: string): boolean {
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: name });
    return true;
  } catch {
    return false;
  }
}

/** The wall-clock fields of an instant in a zone. */
function zoneParts(ms: number, zone: string): number[] {
  const parts = new Intl.DateTimeFormat('en-US', {
    timeZone: zone,
    hourCycle: 'h23',
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
  }).formatToParts(new Date(ms));
  const get = (type: string) => Number(parts.find((p) => p.type === type)?.value);
  return [get('year'), get('month'), get('day'), get('hour'), get('minute'), get('second')];
}

/** The instant of a wall-clock time in a zone (the earlier one where a time repeats). */
export function zonedTimeToUtc(fields: number[], zone: string): number {
  const [y, mo, d, h, mi, s] = fields as [number, number, number, number, number, number];
  const wall = Date.UTC(y, mo - 1, d, h, mi, s);
  let guess = wall;
  for (let i = 0; i < 2; i++) {
    const [py, pmo, pd, ph, pmi, ps] = zoneParts(guess, zone) as [number, number, number, number, number, number];
    guess = wall - (Date.UTC(py, pmo - 1, pd, ph, pmi, ps) - guess);
  }
  return guess;
}

/** How wall-clock times of one TZID become instants, and the IANA zone name a task keeps. */
interface ZoneRule {
  name: string;
  toUtc(fields: number[]): number;
}

function intlZone(name: string): ZoneRule {
  return { name, toUtc: (fields) => zonedTimeToUtc(fields, name) };
}

/** A zone defined by a VTIMEZONE of the file (its standard and daylight offsets and their rules). */
function definedZone(raw: string[], name: string): ZoneRule {
  const calendar = new ICAL.Component(ICAL.parse(['BEGIN:VCALENDAR', ...raw, 'END:VCALENDAR', ''].join('\r\n')));
  const definition = calendar.getFirstSubcomponent('vtimezone');
  if (!definition) throw new Error('no VTIMEZONE');
  const zone = new ICAL.Timezone(definition);
  return {
    name,
    toUtc: ([year, month, day, hour, minute, second]) => new ICAL.Time({ year, month, day, hour, minute, second, isDate: false }, zone).toUnixTime() * 1000,
  };
}

interface DateValue {
  ms: number;
  allDay: boolean;
  zone: string | null;
  /** The date and time as written, and how they became `ms` (for the occurrences of a rule). */
  fields: number[];
  rule: 'date' | 'utc' | ZoneRule;
}

interface DateContext {
  /** The rule of a TZID, or nothing for a zone neither IANA, Windows nor the file names. */
  zoneOf(tzid: string): ZoneRule | undefined;
  fallback: ZoneRule;
  warn(text: string): void;
  floating(): void;
}

function instantOf(fields: number[], rule: DateValue['rule']): number {
  const [y, mo, d, h, mi, s] = fields as [number, number, number, number, number, number];
  if (rule === 'date') return Date.UTC(y, mo - 1, d);
  if (rule === 'utc') return Date.UTC(y, mo - 1, d, h, mi, s);
  return rule.toUtc(fields);
}

/** A DATE or DATE-TIME value: UTC ("Z"), in its TZID, or floating (read in the fallback zone). */
function parseDate(prop: Property, context: DateContext): DateValue | undefined {
  const value = prop.value.trim();
  const date = /^(\d{4})(\d{2})(\d{2})$/.exec(value);
  if (date || prop.params.get('VALUE')?.toUpperCase() === 'DATE') {
    if (!date) return undefined;
    const [y, mo, d] = date.slice(1).map(Number) as [number, number, number];
    const ms = Date.UTC(y, mo - 1, d);
    if (new Date(ms).getUTCDate() !== d) return undefined;
    return { ms, allDay: true, zone: null, fields: [y, mo, d, 0, 0, 0], rule: 'date' };
  }
  const match = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})(Z?)$/.exec(value);
  if (!match) return undefined;
  const [y, mo, d, h, mi, s] = match.slice(1, 7).map(Number) as [number, number, number, number, number, number];
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return undefined;
  const fields = [y, mo, d, h, mi, Math.min(s, 59)];
  if (match[7] === 'Z') return { ms: instantOf(fields, 'utc'), allDay: false, zone: null, fields, rule: 'utc' };
  const tzid = prop.params.get('TZID');
  let rule = context.fallback;
  if (tzid === undefined) context.floating();
  else {
    const known = context.zoneOf(tzid);
    if (known) rule = known;
    else {
      context.warn(`Unknown time zone ${JSON.stringify(tzid.slice(0, 80))}; its times are read as UTC`);
      rule = intlZone('UTC');
    }
  }
  return { ms: instantOf(fields, rule), allDay: false, zone: rule.name, fields, rule };
}

/** How many occurrences of a repeat rule are looked at for one that is not excluded. */
const OCCURRENCES_LOOKED_AT = 1000;

/**
 * The first occurrence of a repeat rule from `start` that EXDATE does not exclude: an instant,
 * null when there is none, undefined when the rule cannot be read.
 */
function firstOccurrence(rrule: string, start: DateValue, excluded: Set<number>): number | null | undefined {
  try {
    const [year, month, day, hour, minute, second] = start.fields as [number, number, number, number, number, number];
    const iterator = ICAL.Recur.fromString(rrule.trim()).iterator(ICAL.Time.fromData({ year, month, day, hour, minute, second, isDate: start.allDay }));
    for (let i = 0; i < OCCURRENCES_LOOKED_AT; i++) {
      const next = iterator.next();
      if (!next) return null;
      const ms = instantOf([next.year, next.month, next.day, next.hour, next.minute, next.second], start.rule);
      if (!excluded.has(ms)) return ms;
    }
    return null;
  } catch {
    return undefined;
  }
}

/** Milliseconds of a DURATION such as P1D, PT1H30M or P2W; nothing for a negative or unreadable one. */
function parseDuration(value: string): number | undefined {
  const match = /^\+?P(?:(\d+)W)?(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?)?$/.exec(value.trim());
  if (!match || value.trim() === 'P' || /T$/.test(value.trim())) return undefined;
  const [w, d, h, m, s] = match.slice(1).map((n) => Number(n ?? 0)) as [number, number, number, number, number];
  return ((((w * 7 + d) * 24 + h) * 60 + m) * 60 + s) * 1000;
}

function priorityOf(value: string | undefined): number {
  const n = Number(value);
  if (!Number.isInteger(n) || n <= 0 || n > 9) return 0;
  return n <= 4 ? 3 : n === 5 ? 2 : 1;
}

function componentsOf(text: string | Uint8Array): { components: Component[]; warnings: string[] } {
  const lines = contentLines(text);
  if (lines.length === 0 || lines[0]?.text.toUpperCase() !== 'BEGIN:VCALENDAR') {
    throw new CalendarFormatError('The file is not an iCalendar file (it must start with BEGIN:VCALENDAR)');
  }
  const warnings: string[] = [];
  const components: Component[] = [];
  const stack: Component[] = [];
  let ended = false;
  for (const { text: raw, line } of lines) {
    stack[1]?.raw?.push(raw);
    const prop = parseProperty(raw);
    if (!prop) {
      warnings.push(`Line ${line}: not a content line; ignored`);
      continue;
    }
    if (prop.name === 'BEGIN') {
      const kind = prop.value.trim().toUpperCase();
      const component: Component = { kind, line, props: [], ...(stack.length === 1 && kind === 'VTIMEZONE' ? { raw: [raw] } : {}) };
      stack.push(component);
      continue;
    }
    if (prop.name === 'END') {
      const kind = prop.value.trim().toUpperCase();
      const open = stack.pop();
      if (!open || open.kind !== kind) throw new CalendarFormatError(`Line ${line}: END:${kind.slice(0, 40)} does not close the open component`);
      if (stack.length === 0) ended = true;
      // Only the calendar's own children are read; nested ones (alarms) belong to them.
      else if (stack.length === 1) components.push(open);
      continue;
    }
    stack[stack.length - 1]?.props.push(prop);
  }
  if (!ended || stack.length > 0) throw new CalendarFormatError('The calendar is not closed with END:VCALENDAR');
  return { components, warnings };
}

/**
 * The zone rule of each TZID: an IANA name as it is; another name by the file's VTIMEZONE of that
 * name (the task then keeps the IANA zone of a Windows name, else the fallback zone), else by the
 * IANA zone of a Windows name.
 */
function zoneResolver(components: Component[], fallback: string, warn: (text: string) => void): (tzid: string) => ZoneRule | undefined {
  const defined = new Map<string, Component>();
  for (const component of components) {
    const tzid = component.kind === 'VTIMEZONE' ? component.props.find((p) => p.name === 'TZID')?.value.trim() : undefined;
    if (tzid && !defined.has(tzid)) defined.set(tzid, component);
  }
  const rules = new Map<string, ZoneRule | undefined>();
  return (tzid) => {
    if (rules.has(tzid)) return rules.get(tzid);
    let rule: ZoneRule | undefined;
    const windows = WINDOWS_ZONES.get(tzid);
    const definition = defined.get(tzid);
    if (isTimeZone(tzid)) rule = intlZone(tzid);
    else if (definition?.raw) {
      try {
        rule = definedZone(definition.raw, windows ?? fallback);
      } catch {
        warn(`Line ${definition.line}: the VTIMEZONE ${JSON.stringify(tzid.slice(0, 80))} cannot be read`);
      }
    }
    if (!rule && windows) rule = intlZone(windows);
    rules.set(tzid, rule);
    return rule;
  };
}

/** Reads the events and to-dos of a calendar (text, or bytes of UTF-8); floating times are read in `zone`. */
export function parseCalendar(text: string | Uint8Array, zone = 'UTC'): ParsedCalendar {
  const { components, warnings } = componentsOf(text);
  const items: ImportedItem[] = [];
  let skipped = 0;
  const warn = (line: string) => warnings.push(line);
  let floatingSeen = false;
  const fallback = isTimeZone(zone) ? zone : 'UTC';
  const zoneOf = zoneResolver(components, fallback, warn);
  const floating = () => {
    if (!floatingSeen) warn(`Times without a time zone are read as ${fallback}`);
    floatingSeen = true;
  };
  for (const component of components) {
    const label = `Line ${component.line}: ${component.kind}`;
    if (QUIET.has(component.kind)) continue;
    if (!IMPORTED.has(component.kind)) {
      skipped += 1;
      warn(`${label} is not an event or a to-do; skipped`);
      continue;
    }
    const prop = (name: string) => component.props.find((p) => p.name === name);
    const summary = unescapeText(prop('SUMMARY')?.value ?? '').trim();
    if (!summary) {
      skipped += 1;
      warn(`${label} has no SUMMARY; skipped`);
      continue;
    }
    const named = `${label} ${JSON.stringify(summary.slice(0, 80))}`;
    if (prop('RECURRENCE-ID')) {
      skipped += 1;
      warn(`${named} changes one occurrence of a repeating item; skipped`);
      continue;
    }
    const context: DateContext = { zoneOf, fallback: intlZone(fallback), warn: (text) => warn(`${named}: ${text}`), floating };
    const dateOf = (name: string): DateValue | null | 'bad' => {
      const found = prop(name);
      if (!found) return null;
      return parseDate(found, context) ?? 'bad';
    };
    const endName = component.kind === 'VEVENT' ? 'DTEND' : 'DUE';
    const startRead = dateOf('DTSTART');
    const endRead = dateOf(endName);
    if (startRead === 'bad' || endRead === 'bad') {
      skipped += 1;
      warn(`${named} has a ${startRead === 'bad' ? 'DTSTART' : endName} that cannot be read; skipped`);
      continue;
    }
    const start = startRead;
    const end = endRead;
    if (component.kind === 'VEVENT' && !start) {
      skipped += 1;
      warn(`${named} has no DTSTART; skipped`);
      continue;
    }
    // A rule is reduced to one occurrence: the start, or the first one EXDATE leaves.
    let shift = 0;
    const rrule = prop('RRULE');
    if (rrule) {
      warn(`${named}: the repeat rule is not imported, only the first occurrence`);
      const excluded = new Set<number>();
      for (const exdate of component.props.filter((p) => p.name === 'EXDATE')) {
        for (const value of exdate.value.split(',')) {
          const read = parseDate({ ...exdate, value }, context);
          if (read) excluded.add(read.ms);
          else warn(`${named}: an EXDATE cannot be read; ignored`);
        }
      }
      if (start && excluded.has(start.ms)) {
        const first = firstOccurrence(rrule.value, start, excluded);
        if (first === undefined || first === null) {
          skipped += 1;
          warn(`${named}: ${first === undefined ? 'its repeat rule cannot be read and its start is excluded' : 'every occurrence of its repeat rule is excluded'}; skipped`);
          continue;
        }
        shift = first - start.ms;
      }
    }
    const allDay = Boolean((start ?? end)?.allDay);
    const itemZone = (start ?? end)?.zone ?? (allDay ? 'UTC' : fallback);
    let endMs = end ? end.ms : undefined;
    if (component.kind === 'VEVENT' && endMs === undefined && start) {
      const duration = prop('DURATION');
      const ms = duration ? parseDuration(duration.value) : undefined;
      if (duration && ms === undefined) warn(`${named}: its DURATION cannot be read; imported without an end`);
      if (ms !== undefined) endMs = start.ms + ms;
    }
    // An all-day event ends before the day its DTEND (or DTSTART plus DURATION) names; the task
    // keeps its last day, and a one-day event keeps no end.
    if (component.kind === 'VEVENT' && allDay && endMs !== undefined && start) {
      endMs -= 86400000;
      if (endMs <= start.ms) endMs = undefined;
    }
    if (start && endMs !== undefined && endMs < start.ms) {
      warn(`${named}: it ends before it starts; imported without an end`);
      endMs = undefined;
    }
    const iso = (ms: number | undefined) => (ms === undefined ? null : new Date(ms + shift).toISOString());
    const completed = (prop('STATUS')?.value ?? '').trim().toUpperCase() === 'COMPLETED';
    const completedAt = completed ? dateOf('COMPLETED') : null;
    const description = unescapeText(prop('DESCRIPTION')?.value ?? '').trim();
    const uid = (prop('UID')?.value ?? '').trim().slice(0, 255);
    items.push({
      uid: uid || null,
      fields: {
        title: summary.slice(0, 500),
        content: description ? description.slice(0, 20000) : null,
        is_all_day: allDay,
        start_at: start ? iso(start.ms) : null,
        end_at: component.kind === 'VEVENT' ? iso(endMs) : null,
        due_at: component.kind === 'VTODO' ? iso(endMs) : start ? iso(start.ms) : null,
        timezone: itemZone,
        status: completed ? 'completed' : 'todo',
        completed_at: completed ? (completedAt && completedAt !== 'bad' ? new Date(completedAt.ms).toISOString() : null) : null,
        priority: priorityOf(prop('PRIORITY')?.value),
      },
    });
  }
  if (warnings.length > MAX_WARNINGS) {
    const more = warnings.length - MAX_WARNINGS;
    warnings.length = MAX_WARNINGS;
    warnings.push(`… and ${more} more`);
  }
  return { items, skipped, warnings };
}

// ---- writing ----

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

function utcStamp(ms: number): string {
  const d = new Date(ms);
  return `${d.getUTCFullYear()}${pad(d.getUTCMonth() + 1)}${pad(d.getUTCDate())}T${pad(d.getUTCHours())}${pad(d.getUTCMinutes())}${pad(d.getUTCSeconds())}Z`;
}

/** The calendar day of an instant in a zone, or `after` days later, as YYYYMMDD (UTC for an unknown zone). */
function dayStamp(ms: number, zone: string, after = 0): string {
  const [y, mo, d] = zoneParts(ms, isTimeZone(zone) ? zone : 'UTC') as [number, number, number];
  const day = new Date(Date.UTC(y, mo - 1, d + after));
  return `${pad(day.getUTCFullYear(), 4)}${pad(day.getUTCMonth() + 1)}${pad(day.getUTCDate())}`;
}

/** Folds a content line at 75 octets without splitting a UTF-8 sequence. */
export function foldLine(line: string): string {
  const out: string[] = [];
  let current = '';
  let size = 0;
  for (const c of line) {
    const bytes = Buffer.byteLength(c);
    if (size + bytes > (out.length === 0 ? 75 : 74)) {
      out.push(current);
      current = '';
      size = 0;
    }
    current += c;
    size += bytes;
  }
  out.push(current);
  return out.join('\r\n ');
}

function instant(value: unknown): number | undefined {
  if (typeof value !== 'string') return undefined;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? undefined : ms;
}

/** The UID a task is exported under: the one it was imported with, else its id under our domain. */
export function taskUid(task: Json): string {
  return typeof task.ical_uid === 'string' && task.ical_uid ? task.ical_uid : `${String(task.id)}@tovimar`;
}

/** A calendar of the tasks: those with a start as events, the others as to-dos. */
export function writeCalendar(tasks: Json[], name: string, nowMs: number): string {
  const lines = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Tovimar//Tovimar planner//EN', 'CALSCALE:GREGORIAN', `X-WR-CALNAME:${escapeText(name)}`];
  for (const task of tasks) {
    const start = instant(task.start_at);
    const kind = start !== undefined ? 'VEVENT' : 'VTODO';
    const zone = typeof task.timezone === 'string' ? task.timezone : 'UTC';
    const allDay = task.is_all_day === true;
    const when = (prop: string, ms: number) => (allDay ? `${prop};VALUE=DATE:${dayStamp(ms, zone)}` : `${prop}:${utcStamp(ms)}`);
    lines.push(`BEGIN:${kind}`, `UID:${escapeText(taskUid(task))}`, `DTSTAMP:${utcStamp(instant(task.updated_at) ?? nowMs)}`);
    lines.push(`SUMMARY:${escapeText(typeof task.title === 'string' ? task.title : '')}`);
    if (typeof task.content === 'string' && task.content) lines.push(`DESCRIPTION:${escapeText(task.content)}`);
    if (kind === 'VEVENT') {
      lines.push(when('DTSTART', start as number));
      const end = instant(task.end_at);
      // An all-day event's end date is the calendar day after its last day (not 24 hours later:
      // a day may have 23 or 25).
      if (end !== undefined && end >= (start as number)) lines.push(allDay ? `DTEND;VALUE=DATE:${dayStamp(end, zone, 1)}` : when('DTEND', end));
    } else {
      const due = instant(task.due_at);
      if (due !== undefined) lines.push(when('DUE', due));
    }
    if (task.status === 'completed') {
      lines.push('STATUS:COMPLETED');
      const done = instant(task.completed_at);
      if (done !== undefined && kind === 'VTODO') lines.push(`COMPLETED:${utcStamp(done)}`);
    }
    lines.push(`END:${kind}`);
  }
  lines.push('END:VCALENDAR');
  return lines.map(foldLine).join('\r\n') + '\r\n';
}
