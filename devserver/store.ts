import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Json } from './http';

export type SignupMode = 'open' | 'invite' | 'closed';
export type AuthMode = 'password' | 'sms';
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

function emptyState(): State {
  return { settings: { ...defaultSettings }, users: [], sessions: [], pats: [], invites: [], announcements: [], sync: new Map() };
}

interface SerialisedSync {
  seq: number;
  logBase: number;
  changes: WireChange[];
  records: [string, Json][];
  mutations: [string, MutationMemo][];
  tagAliases: [string, string][];
}

/** The server's whole state, kept in `<data>/state.json` and rewritten atomically after each change. */
export class Store {
  readonly dataDir: string;
  readonly filesDir: string;
  state: State;
  private readonly statePath: string;

  constructor(dataDir: string) {
    this.dataDir = dataDir;
    this.filesDir = join(dataDir, 'files');
    this.statePath = join(dataDir, 'state.json');
    mkdirSync(this.filesDir, { recursive: true });
    this.state = existsSync(this.statePath) ? this.load() : emptyState();
  }

  private load(): State {
    const raw = JSON.parse(readFileSync(this.statePath, 'utf8')) as Omit<State, 'sync'> & { sync: [string, SerialisedSync][] };
    const sync = new Map<string, UserSync>();
    for (const [userId, s] of raw.sync ?? []) {
      sync.set(userId, {
        seq: s.seq,
        logBase: s.logBase,
        changes: s.changes,
        records: new Map(s.records),
        mutations: new Map(s.mutations),
        tagAliases: new Map(s.tagAliases),
      });
    }
    return {
      settings: { ...defaultSettings, ...raw.settings },
      users: raw.users ?? [],
      sessions: raw.sessions ?? [],
      pats: raw.pats ?? [],
      invites: raw.invites ?? [],
      announcements: raw.announcements ?? [],
      sync,
    };
  }

  save(): void {
    const { sync, ...rest } = this.state;
    const serialised = {
      ...rest,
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
    };
    writeAtomic(this.statePath, JSON.stringify(serialised));
  }

  userSync(userId: string): UserSync {
    let s = this.state.sync.get(userId);
    if (!s) {
      s = { seq: 0, logBase: 0, changes: [], records: new Map(), mutations: new Map(), tagAliases: new Map() };
      this.state.sync.set(userId, s);
    }
    return s;
  }
}

/** Writes a file through a temporary file and a rename, so a reader never sees half of it. */
export function writeAtomic(path: string, data: string | Buffer, mode = 0o600): void {
  const tmp = `${path}.${process.pid}.${Math.random().toString(36).slice(2)}.tmp`;
  writeFileSync(tmp, data, { mode });
  renameSync(tmp, path);
}
