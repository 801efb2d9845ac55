import { closeSync, existsSync, fsyncSync, ftruncateSync, mkdirSync, openSync, readFileSync, renameSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { syncDir, writeAll, writeAtomic } from './durable';
import type { Json } from './http';

export const SIGNUP_MODES = ['open', 'invite', 'closed'] as const;
export const AUTH_MODES = ['password', 'sms'] as const;
export type SignupMode = (typeof SIGNUP_MODES)[number];
export type AuthMode = (typeof AUTH_MODES)[number];
export type CaptchaProvider = 'none' | 'aliyun' | 'turnstile';

export interface Settings {
  signup_mode: SignupMode;
  auth_mode: AuthMode;
  captcha: CaptchaProvider;
  oidc_enabled: boolean;
  pull_page_size: number;
  change_log_limit: number;
}

export interface UserRecord {
  id: string;
  username: string | null;
  email: string | null;
  phone: string | null;
  password_hash: string | null;
  is_admin: boolean;
  is_active: boolean;
  invited_by_code: string | null;
  /** Subject at the built-in identity provider, for single sign-on accounts. */
  oidc_subject: string | null;
  created_at: string;
  theme: { custom_theme: Json; updated_at: string | null };
  /** The calendar subscription feed: the hash of its secret, never the secret. */
  calendar_feed?: { token_hash: string; created_at: string } | null;
}

export interface SessionRecord {
  id: string;
  user_id: string;
  device_name: string;
  platform: string;
  client_id: string | null;
  created_at: string;
  last_active_at: string;
  revoked_at: string | null;
  refresh_hash: string;
  refresh_expires_at: number;
  /** Refresh tokens just replaced, accepted once more until `grace_until` (ms). */
  previous: { hash: string; grace_until: number }[];
}

export interface PatRecord {
  id: string;
  user_id: string;
  name: string;
  key_prefix: string;
  token_hash: string;
  scopes: string[];
  created_at: string;
  revoked_at: string | null;
}

export interface InviteRecord {
  id: string;
  code: string;
  max_uses: number;
  used_count: number;
  expires_at: string | null;
  note: string | null;
  revoked_at: string | null;
  created_at: string;
}

export interface AnnouncementRecord {
  id: string;
  title: string;
  message: string;
  level: 'info' | 'warning' | 'maintenance';
  starts_at: string | null;
  ends_at: string | null;
  is_active: boolean;
  dismissible: boolean;
  created_at: string;
}

/** One change of the log, as it travels on the wire. */
export interface WireChange {
  seq: number;
  entity_type: string;
  entity_id: string;
  op: 'upsert' | 'delete';
  payload?: Json;
  version: number;
  deleted_at?: string;
}

export interface MutationMemo {
  entity_type: string;
  entity_id: string;
  op: string;
}

export interface UserSync {
  seq: number;
  /** Changes up to and including this seq were dropped from the log. */
  logBase: number;
  changes: WireChange[];
  records: Map<string, Json>;
  mutations: Map<string, MutationMemo>;
  tagAliases: Map<string, string>;
}

export interface State {
  settings: Settings;
  users: UserRecord[];
  sessions: SessionRecord[];
  pats: PatRecord[];
  invites: InviteRecord[];
  announcements: AnnouncementRecord[];
  sync: Map<string, UserSync>;
}

export const defaultSettings: Settings = {
  signup_mode: 'open',
  auth_mode: 'password',
  captcha: 'none',
  oidc_enabled: true,
  pull_page_size: 500,
  change_log_limit: 10000,
};

/** How many mutation ids per user are remembered for "duplicate" answers. */
const MUTATION_MEMORY = 20000;
/** Past this many bytes of journal since the last snapshot, the journal is folded into a new snapshot. */
const JOURNAL_LIMIT = 8 * 1024 * 1024;

const SNAPSHOT = 'state.json';
const PREVIOUS = 'state.prev.json';
const JOURNAL = 'journal.log';

/** The account tables: small lists of records with an `id`, compared with what was last written. */
const TABLES = ['users', 'sessions', 'pats', 'invites', 'announcements'] as const;
type Table = (typeof TABLES)[number];

function emptyState(): State {
  return { settings: { ...defaultSettings }, users: [], sessions: [], pats: [], invites: [], announcements: [], sync: new Map() };
}

function emptySync(): UserSync {
  return { seq: 0, logBase: 0, changes: [], records: new Map(), mutations: new Map(), tagAliases: new Map() };
}

interface SerialisedSync {
  seq: number;
  logBase: number;
  changes: WireChange[];
  records: [string, Json][];
  mutations: [string, MutationMemo][];
  tagAliases: [string, string][];
}

/**
 * One operation of a journal line. `change` carries the record it leaves behind (`r`, left out
 * when it is the change's own payload) and the log base after it, so a replay needs no settings.
 */
type Op =
  | { k: 'put'; t: Table; v: { id: string } }
  | { k: 'del'; t: Table; id: string }
  | { k: 'settings'; v: Settings }
  | { k: 'change'; u: string; c: WireChange; r?: Json; base: number }
  | { k: 'memo'; u: string; id: string; m: MutationMemo }
  | { k: 'alias'; u: string; from: string; to: string };

interface Line {
  n: number;
  ops: Op[];
}

const isText = (v: unknown): v is string => typeof v === 'string';
const isCount = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v) && v >= 0;
const isRecord = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

/** Whether a parsed journal line has the shape a replay needs; a line is applied whole or not at all. */
function isLine(value: unknown): value is Line {
  if (!isRecord(value) || !isCount(value.n) || !Array.isArray(value.ops)) return false;
  return value.ops.every((op: unknown) => {
    if (!isRecord(op)) return false;
    switch (op.k) {
      case 'put':
        return TABLES.includes(op.t as Table) && isRecord(op.v) && isText(op.v.id);
      case 'del':
        return TABLES.includes(op.t as Table) && isText(op.id);
      case 'settings':
        return isRecord(op.v);
      case 'change': {
        const c = op.c;
        return isText(op.u) && isCount(op.base) && isRecord(c) && isCount(c.seq) && isText(c.entity_type) && isText(c.entity_id) && (op.r === undefined ? isRecord(c.payload) : isRecord(op.r));
      }
      case 'memo':
        return isText(op.u) && isText(op.id) && isRecord(op.m);
      case 'alias':
        return isText(op.u) && isText(op.from) && isText(op.to);
      default:
        return false;
    }
  });
}

function applyOp(state: State, op: Op): void {
  switch (op.k) {
    case 'put': {
      const list = state[op.t] as { id: string }[];
      const index = list.findIndex((r) => r.id === op.v.id);
      if (index >= 0) list[index] = op.v;
      else list.push(op.v);
      return;
    }
    case 'del': {
      const list = state[op.t] as { id: string }[];
      const index = list.findIndex((r) => r.id === op.id);
      if (index >= 0) list.splice(index, 1);
      return;
    }
    case 'settings':
      state.settings = { ...defaultSettings, ...op.v };
      return;
    default: {
      let sync = state.sync.get(op.u);
      if (!sync) state.sync.set(op.u, (sync = emptySync()));
      if (op.k === 'memo') sync.mutations.set(op.id, op.m);
      else if (op.k === 'alias') sync.tagAliases.set(op.from, op.to);
      else {
        sync.records.set(`${op.c.entity_type}:${op.c.entity_id}`, op.r ?? (op.c.payload as Json));
        sync.changes.push(op.c);
        sync.seq = op.c.seq;
        if (op.base > sync.logBase) {
          const keep = sync.changes.findIndex((c) => c.seq > op.base);
          sync.changes.splice(0, keep < 0 ? sync.changes.length : keep);
          sync.logBase = op.base;
        }
      }
    }
  }
}

function decodeSnapshot(text: string): { state: State; commit: number } {
  const raw: unknown = JSON.parse(text);
  if (!isRecord(raw)) throw new Error('it does not hold an object');
  const list = <T>(key: string): T[] => {
    const value = raw[key] ?? [];
    if (!Array.isArray(value)) throw new Error(`${key} is not a list`);
    return value as T[];
  };
  const sync = new Map<string, UserSync>();
  for (const [userId, s] of list<[string, SerialisedSync]>('sync')) {
    if (!isText(userId) || !isRecord(s) || !isCount(s.seq) || !isCount(s.logBase) || !Array.isArray(s.changes)) throw new Error('a sync entry is damaged');
    sync.set(userId, {
      seq: s.seq,
      logBase: s.logBase,
      changes: s.changes,
      records: new Map(s.records),
      mutations: new Map(s.mutations),
      tagAliases: new Map(s.tagAliases),
    });
  }
  const settings = raw.settings ?? {};
  if (!isRecord(settings)) throw new Error('settings is not an object');
  const state: State = {
    settings: { ...defaultSettings, ...settings },
    users: list('users'),
    sessions: list('sessions'),
    pats: list('pats'),
    invites: list('invites'),
    announcements: list('announcements'),
    sync,
  };
  return { state, commit: isCount(raw.commit) ? raw.commit : 0 };
}

function encodeSnapshot(state: State, commit: number): string {
  const { sync, ...rest } = state;
  return JSON.stringify({
    ...rest,
    commit,
    sync: [...sync].map(([userId, s]): [string, SerialisedSync] => [
      userId,
      {
        seq: s.seq,
        logBase: s.logBase,
        changes: s.changes,
        records: [...s.records],
        mutations: [...s.mutations].slice(-MUTATION_MEMORY),
        tagAliases: [...s.tagAliases],
      },
    ]),
  });
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export interface StoreOptions {
  /** Receives what the operator should know, such as a damaged file set aside at start. */
  notice?: (line: string) => void;
  /** Journal bytes since the last snapshot past which the journal is folded into a new one. */
  journalLimit?: number;
}

/**
 * The server's whole state. It lives in memory; every `save` appends what changed since the last
 * one to `<data>/journal.log` as one numbered line and flushes it to disk before returning, so an
 * answer is only sent for what a restart will find again. At start, and once the journal has grown
 * past a size, the state is written whole to `state.json` (the one before is kept as
 * `state.prev.json`, with the journal lines since it, so a damaged `state.json` loses nothing).
 */
export class Store {
  readonly dataDir: string;
  readonly filesDir: string;
  state: State;
  private readonly notice: (line: string) => void;
  private readonly journalLimit: number;
  private readonly journalPath: string;
  private journalFd: number | undefined;
  /** Number of the last journal line written. */
  private commit = 0;
  /** Number of the last line that `state.json` and `state.prev.json` hold, when they are there and good. */
  private snapshotCommit: number | undefined;
  private previousCommit: number | undefined;
  /** Where each journal line starts, and where the last complete line ends. */
  private lines: { n: number; start: number }[] = [];
  private journalEnd = 0;
  /** Journal offset from which its growth counts towards the next compaction: the first line after the snapshot, or the end at a failed compaction. */
  private journalBase = 0;
  /** Sync operations since the last save, and what is done once they are on disk. */
  private pending: Op[] = [];
  private afterSave: (() => void)[] = [];
  /** The account tables and settings as last written, by record id. */
  private written = new Map<Table, Map<string, string>>();
  private writtenSettings = '';
  private undo: (() => void)[] | undefined;

  constructor(dataDir: string, options: StoreOptions = {}) {
    this.dataDir = dataDir;
    this.filesDir = join(dataDir, 'files');
    this.journalPath = join(dataDir, JOURNAL);
    this.notice = options.notice ?? ((line) => console.log(line));
    this.journalLimit = options.journalLimit ?? JOURNAL_LIMIT;
    mkdirSync(this.filesDir, { recursive: true });
    this.state = emptyState();
    this.open();
  }

  private say(text: string): void {
    this.notice(`Tovimar development planner server: ${text}`);
  }

  /** Sets a damaged file aside under a name of its own, so nothing is overwritten. */
  private setAside(name: string): string {
    const aside = `${name}.damaged-${new Date().toISOString().replace(/[:.]/g, '-')}`;
    renameSync(join(this.dataDir, name), join(this.dataDir, aside));
    return aside;
  }

  /** Loads the newest good snapshot, replays the journal lines after it, and compacts when needed. */
  private open(): void {
    const journal = this.readJournal();
    let base: { state: State; commit: number; name: string } | undefined;
    let fellBack = false;
    for (const name of [SNAPSHOT, PREVIOUS]) {
      const path = join(this.dataDir, name);
      if (!existsSync(path)) continue;
      try {
        base = { ...decodeSnapshot(readFileSync(path, 'utf8')), name };
        break;
      } catch (error) {
        const aside = this.setAside(name);
        this.say(`${name} cannot be read (${describe(error)}); it is kept as ${aside}.`);
        fellBack = true;
      }
    }
    if (fellBack) this.say(base ? `Starting from ${base.name} and the journal after it.` : 'Starting from the journal alone.');
    this.state = base?.state ?? emptyState();
    this.commit = base?.commit ?? 0;
    this.snapshotCommit = base?.name === SNAPSHOT ? base.commit : undefined;
    this.previousCommit = base?.name === PREVIOUS ? base.commit : undefined;

    let damage = journal.damage;
    let usable = journal.lines.length;
    let replayed = 0;
    for (const [i, line] of journal.lines.entries()) {
      if (line.n <= this.commit) continue;
      if (line.n !== this.commit + 1) {
        damage = `does not continue from change ${this.commit} (line ${i + 1} is change ${line.n})`;
        usable = i;
        break;
      }
      for (const op of line.ops) applyOp(this.state, op);
      this.commit = line.n;
      replayed += 1;
    }
    this.lines = journal.starts.slice(0, usable);
    this.journalEnd = journal.starts[usable]?.start ?? journal.good.length;
    if (damage) {
      const aside = this.setAside(JOURNAL);
      this.say(`${JOURNAL} ${damage}; the changes up to ${this.commit} are kept, the journal as it was is in ${aside}.`);
      writeAtomic(this.journalPath, journal.good.subarray(0, this.journalEnd));
    }
    this.journalBase = this.journalEnd;
    this.rememberWritten();
    this.journalFd = openSync(this.journalPath, 'a', 0o600);
    if (replayed > 0 || fellBack || damage) this.tryCompact();
  }

  private tryCompact(): void {
    try {
      this.compact();
    } catch (error) {
      try {
        rmSync(join(this.dataDir, `${SNAPSHOT}.tmp`), { force: true });
      } catch {
        // Something that is not a file of ours is in the way; the next attempt meets it again.
      }
      // The next attempt waits until the journal has grown by another limit's worth.
      this.journalBase = this.journalEnd;
      this.say(`the journal could not be folded into ${SNAPSHOT} (${describe(error)}); the next attempt is once it has grown by another ${this.journalLimit} bytes.`);
    }
  }

  /** The journal's complete lines; a cut or damaged line ends it (`damage` says where). */
  private readJournal(): { lines: Line[]; starts: { n: number; start: number }[]; good: Buffer; damage?: string } {
    if (!existsSync(this.journalPath)) return { lines: [], starts: [], good: Buffer.alloc(0) };
    const bytes = readFileSync(this.journalPath);
    const lines: Line[] = [];
    const starts: { n: number; start: number }[] = [];
    let offset = 0;
    while (offset < bytes.length) {
      const end = bytes.indexOf(0x0a, offset);
      const where = `line ${lines.length + 1}`;
      if (end < 0) return { lines, starts, good: bytes.subarray(0, offset), damage: `ends in a cut ${where} (a write that never finished, so never answered)` };
      let line: unknown;
      try {
        line = JSON.parse(bytes.subarray(offset, end).toString('utf8'));
      } catch {
        line = undefined;
      }
      const previous = lines[lines.length - 1];
      if (!isLine(line) || (previous && line.n !== previous.n + 1)) return { lines, starts, good: bytes.subarray(0, offset), damage: `is damaged at ${where}` };
      lines.push(line);
      starts.push({ n: line.n, start: offset });
      offset = end + 1;
    }
    return { lines, starts, good: bytes };
  }

  private rememberWritten(): void {
    for (const table of TABLES) {
      this.written.set(table, new Map((this.state[table] as { id: string }[]).map((r) => [r.id, JSON.stringify(r)])));
    }
    this.writtenSettings = JSON.stringify(this.state.settings);
  }

  /** The account-table and settings operations that bring the written copy up to the state. */
  private tableOps(): { ops: Op[]; next: Map<Table, Map<string, string>>; settings: string } {
    const ops: Op[] = [];
    const next = new Map<Table, Map<string, string>>();
    for (const table of TABLES) {
      const before = this.written.get(table) ?? new Map<string, string>();
      const now = new Map<string, string>();
      for (const record of this.state[table] as { id: string }[]) {
        const text = JSON.stringify(record);
        now.set(record.id, text);
        if (before.get(record.id) !== text) ops.push({ k: 'put', t: table, v: record });
      }
      for (const id of before.keys()) if (!now.has(id)) ops.push({ k: 'del', t: table, id });
      next.set(table, now);
    }
    const settings = JSON.stringify(this.state.settings);
    if (settings !== this.writtenSettings) ops.push({ k: 'settings', v: { ...this.state.settings } });
    return { ops, next, settings };
  }

  /**
   * Writes what changed since the last save as one journal line and flushes it to disk. When the
   * write fails, the journal is cut back to its last complete line and the changes stay pending
   * for the next save.
   */
  save(): void {
    const tables = this.tableOps();
    const ops = [...tables.ops, ...this.pending];
    if (ops.length > 0) {
      const fd = this.journalFd;
      if (fd === undefined) throw new Error('the store is closed');
      const n = this.commit + 1;
      const text = `${JSON.stringify({ n, ops })}\n`;
      try {
        writeAll(fd, text);
        fsyncSync(fd);
      } catch (error) {
        try {
          ftruncateSync(fd, this.journalEnd);
        } catch {
          // The next save's line then follows a cut one, which a restart drops with everything after it.
        }
        throw error;
      }
      this.lines.push({ n, start: this.journalEnd });
      this.journalEnd += Buffer.byteLength(text);
      this.commit = n;
      this.pending = [];
      this.written = tables.next;
      this.writtenSettings = tables.settings;
    }
    // From here on the changes are on disk: what follows may fail without undoing them.
    const after = this.afterSave;
    this.afterSave = [];
    for (const task of after) {
      try {
        task();
      } catch (error) {
        this.say(`a clean-up after saving failed: ${describe(error)}`);
      }
    }
    if (this.journalEnd - this.journalBase > this.journalLimit) this.tryCompact();
  }

  /**
   * Runs `apply` and saves what it changed, all or nothing: when `apply` or the save throws, the
   * sync state is put back as it was and nothing of it reaches the journal.
   */
  transaction<T>(apply: () => T): T {
    const mark = { pending: this.pending.length, after: this.afterSave.length };
    const undo: (() => void)[] = [];
    this.undo = undo;
    try {
      const result = apply();
      this.undo = undefined;
      this.save();
      return result;
    } catch (error) {
      this.undo = undefined;
      for (const step of undo.reverse()) step();
      this.pending.length = Math.min(this.pending.length, mark.pending);
      this.afterSave.length = Math.min(this.afterSave.length, mark.after);
      throw error;
    }
  }

  /** Runs `task` once the changes made so far are on disk (a file removal after its record's). */
  whenSaved(task: () => void): void {
    this.afterSave.push(task);
  }

  userSync(userId: string): UserSync {
    let s = this.state.sync.get(userId);
    if (!s) {
      s = emptySync();
      this.state.sync.set(userId, s);
    }
    return s;
  }

  /** Stores the record a change leaves behind and logs the change with the next sequence number. */
  appendChange(userId: string, change: Omit<WireChange, 'seq'>, record: Json, logLimit: number): WireChange {
    const sync = this.userSync(userId);
    const key = `${change.entity_type}:${change.entity_id}`;
    const before = { had: sync.records.has(key), record: sync.records.get(key), seq: sync.seq, logBase: sync.logBase };
    const full: WireChange = { seq: sync.seq + 1, ...change };
    sync.records.set(key, record);
    sync.seq = full.seq;
    sync.changes.push(full);
    const limit = Math.max(1, logLimit);
    let dropped: WireChange[] = [];
    if (sync.changes.length > limit) {
      dropped = sync.changes.splice(0, sync.changes.length - limit);
      sync.logBase = (dropped[dropped.length - 1] as WireChange).seq;
    }
    this.pending.push({ k: 'change', u: userId, c: full, ...(full.payload === record ? {} : { r: record }), base: sync.logBase });
    this.undo?.push(() => {
      sync.changes.pop();
      sync.changes.unshift(...dropped);
      sync.seq = before.seq;
      sync.logBase = before.logBase;
      if (before.had) sync.records.set(key, before.record as Json);
      else sync.records.delete(key);
    });
    return full;
  }

  /** Remembers which operation a client mutation id named, for "duplicate" answers. */
  rememberMutation(userId: string, mutationId: string, memo: MutationMemo): void {
    const map = this.userSync(userId).mutations;
    this.setUndoable(map, mutationId, memo);
    this.pending.push({ k: 'memo', u: userId, id: mutationId, m: memo });
  }

  /** Maps a merged tag's id to the tag it was merged into. */
  aliasTag(userId: string, from: string, to: string): void {
    this.setUndoable(this.userSync(userId).tagAliases, from, to);
    this.pending.push({ k: 'alias', u: userId, from, to });
  }

  private setUndoable<V>(map: Map<string, V>, key: string, value: V): void {
    const had = map.has(key);
    const before = map.get(key);
    map.set(key, value);
    this.undo?.push(() => (had ? map.set(key, before as V) : map.delete(key)));
  }

  /**
   * Writes the whole state as the new `state.json`, keeps the one it replaces as
   * `state.prev.json`, and keeps in the journal only the lines after that previous snapshot.
   * Each step leaves files from which the next start finds everything.
   */
  private compact(): void {
    const snapshotPath = join(this.dataDir, SNAPSHOT);
    const previousPath = join(this.dataDir, PREVIOUS);
    const tmp = `${snapshotPath}.tmp`;
    writeDurable(tmp, encodeSnapshot(this.state, this.commit));
    if (this.snapshotCommit !== undefined) {
      renameSync(snapshotPath, previousPath);
      this.previousCommit = this.snapshotCommit;
      this.snapshotCommit = undefined;
    }
    renameSync(tmp, snapshotPath);
    syncDir(this.dataDir);
    this.snapshotCommit = this.commit;

    // The journal keeps the lines after the previous snapshot, so that it can stand in for this one.
    const keepFrom = this.lines.find((l) => l.n > (this.previousCommit ?? 0))?.start ?? this.journalEnd;
    const kept = readFileSync(this.journalPath).subarray(keepFrom, this.journalEnd);
    if (this.journalFd !== undefined) closeSync(this.journalFd);
    try {
      writeAtomic(this.journalPath, kept);
    } finally {
      this.journalFd = openSync(this.journalPath, 'a', 0o600);
    }
    this.lines = this.lines.filter((l) => l.start >= keepFrom).map((l) => ({ n: l.n, start: l.start - keepFrom }));
    this.journalEnd = kept.length;
    this.journalBase = this.journalEnd;
  }

  close(): void {
    if (this.journalFd !== undefined) closeSync(this.journalFd);
    this.journalFd = undefined;
  }
}

function writeDurable(path: string, text: string): void {
  const fd = openSync(path, 'w', 0o600);
  try {
    writeAll(fd, text);
    fsyncSync(fd);
  } finally {
    closeSync(fd);
  }
}
