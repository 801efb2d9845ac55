import { randomUUID } from 'node:crypto';
import type { IncomingMessage } from 'node:http';
import type { WebSocket } from 'ws';
import { HttpError, type Json } from './http';
import type { PatRecord, SessionRecord, Store, UserRecord, WireChange } from './store';
import { randomToken, sha256, signAccessToken, verifyAccessToken } from './tokens';

export const ACCESS_TOKEN_SECONDS = 15 * 60;
export const REFRESH_TOKEN_MS = 30 * 24 * 3600 * 1000;
export const REFRESH_GRACE_MS = 30 * 1000;
export const PAT_PREFIX = 'tvm_';

/** Close codes the client reads as a revoked session. */
export const CLOSE_SESSION_REVOKED = 4401;
export const CLOSE_ACCOUNT_DISABLED = 4403;

export interface Fault {
  path: string;
  method: string | undefined;
  status: number | undefined;
  body: unknown;
  delayMs: number;
  remaining: number; // 0: until reset
}

export interface ScriptedResult {
  status: string;
  reason: string | undefined;
  error: unknown;
}

interface LiveSocket {
  ws: WebSocket;
  sessionId: string;
}

/** Live channels one user may hold open; a further one closes the user's oldest. */
export const LIVE_SOCKETS_PER_USER = 16;
/** Live channels the server holds open in all; past it a handshake is refused. */
export const LIVE_SOCKETS_TOTAL = 1024;
/** Close code of a user's oldest socket when a newer one takes its place. */
export const CLOSE_TOO_MANY_SOCKETS = 4008;

/** The open live channels, by user. */
export class LiveHub {
  private readonly byUser = new Map<string, Set<LiveSocket>>();
  private count = 0;

  constructor(private readonly total = LIVE_SOCKETS_TOTAL) {}

  /** Whether the server holds as many sockets as it takes in all. */
  get full(): boolean {
    return this.count >= this.total;
  }

  add(userId: string, socket: LiveSocket): void {
    let set = this.byUser.get(userId);
    if (!set) this.byUser.set(userId, (set = new Set()));
    set.add(socket);
    this.count += 1;
    socket.ws.on('close', () => {
      if (set.delete(socket)) this.count -= 1;
      if (set.size === 0 && this.byUser.get(userId) === set) this.byUser.delete(userId);
    });
    // A set iterates in insertion order: the first is the oldest.
    for (const old of set) {
      if (set.size <= LIVE_SOCKETS_PER_USER) break;
      set.delete(old);
      this.count -= 1;
      old.ws.close(CLOSE_TOO_MANY_SOCKETS, `Too many live connections for this account (at most ${LIVE_SOCKETS_PER_USER})`);
    }
  }

  send(userId: string, message: Json): void {
    const text = JSON.stringify(message);
    for (const socket of this.byUser.get(userId) ?? []) {
      if (socket.ws.readyState === socket.ws.OPEN) socket.ws.send(text);
    }
  }

  /** Closes the user's sockets (of one session when given); answers how many. */
  close(userId: string, code: number, reason: string, sessionId?: string): number {
    let closed = 0;
    for (const socket of [...(this.byUser.get(userId) ?? [])]) {
      if (sessionId !== undefined && socket.sessionId !== sessionId) continue;
      socket.ws.close(code, reason);
      closed += 1;
    }
    return closed;
  }

  closeAll(): void {
    for (const set of this.byUser.values()) for (const socket of set) socket.ws.terminate();
    this.byUser.clear();
    this.count = 0;
  }
}

export interface Principal {
  user: UserRecord;
  session: SessionRecord | undefined;
  pat: PatRecord | undefined;
}

export interface DeviceInfo {
  device_name: string;
  platform: string;
  client_id: string | null;
}

export class DevContext {
  readonly store: Store;
  readonly secret: Buffer;
  readonly testControl: boolean;
  readonly version: string;
  readonly hub: LiveHub;
  /** Request lines; nothing is logged when the starter gives no logger. */
  readonly log: ((line: string) => void) | undefined;
  /** Messages for the operator (the text-message codes the server would have sent). */
  readonly notice: (line: string) => void;
  baseUrl = '';
  clockOffsetMs = 0;
  faults: Fault[] = [];
  forcedResync = new Set<string>(); // user ids, or "*"
  scriptedResults = new Map<string, ScriptedResult>();
  captchaTokens = new Set<string>();
  smsCodes = new Map<string, { code: string; expiresAt: number; sentAt: number; attempts: number; day: string; countToday: number }>();
  oidcCodes = new Map<string, { userId: string; expiresAt: number }>();
  oidcStates = new Map<string, { returnTo: string; invite: string; expiresAt: number }>();

  constructor(options: { store: Store; secret: Buffer; testControl: boolean; version: string; log?: (line: string) => void; liveSocketsTotal?: number }) {
    this.hub = new LiveHub(options.liveSocketsTotal);
    this.store = options.store;
    this.secret = options.secret;
    this.testControl = options.testControl;
    this.version = options.version;
    this.log = options.log;
    this.notice = options.log ?? ((line) => console.log(line));
  }

  now(): number {
    return Date.now() + this.clockOffsetMs;
  }

  nowIso(): string {
    return new Date(this.now()).toISOString();
  }

  get settings() {
    return this.store.state.settings;
  }

  findUser(id: string): UserRecord | undefined {
    return this.store.state.users.find((u) => u.id === id);
  }

  publicUser(user: UserRecord): Json {
    return {
      id: user.id,
      username: user.username,
      email: user.email,
      phone: user.phone,
      nickname: this.store.userSync(user.id).records.get(`user_profile:${user.id}`)?.nickname ?? null,
      is_admin: user.is_admin,
      is_active: user.is_active,
      created_at: user.created_at,
    };
  }

  /** Opens a server-side session for the user and answers the sign-in response. */
  issueSession(user: UserRecord, device: DeviceInfo): Json {
    const now = this.nowIso();
    const refreshToken = randomToken();
    const session: SessionRecord = {
      id: randomUUID(),
      user_id: user.id,
      device_name: device.device_name,
      platform: device.platform,
      client_id: device.client_id,
      created_at: now,
      last_active_at: now,
      revoked_at: null,
      refresh_hash: sha256(refreshToken),
      refresh_expires_at: this.now() + REFRESH_TOKEN_MS,
      previous: [],
    };
    this.store.state.sessions.push(session);
    this.store.save();
    return this.tokenResponse(user, session, refreshToken);
  }

  tokenResponse(user: UserRecord, session: SessionRecord, refreshToken: string): Json {
    const iat = Math.floor(this.now() / 1000);
    const accessToken = signAccessToken(this.secret, { sub: user.id, sid: session.id, iat, exp: iat + ACCESS_TOKEN_SECONDS });
    return {
      access_token: accessToken,
      refresh_token: refreshToken,
      token_type: 'bearer',
      expires_in: ACCESS_TOKEN_SECONDS,
      session_id: session.id,
      user: this.publicUser(user),
    };
  }

  /** The signed-in user of a session access token; throws 401/403 as the client expects. */
  sessionFromAccessToken(token: string): { user: UserRecord; session: SessionRecord } {
    const claims = verifyAccessToken(this.secret, token, Math.floor(this.now() / 1000));
    if (!claims) throw new HttpError(401, 'Invalid or expired token');
    const session = this.store.state.sessions.find((s) => s.id === claims.sid && s.user_id === claims.sub);
    if (!session || session.revoked_at) throw new HttpError(401, 'Session has been revoked');
    const user = this.findUser(claims.sub);
    if (!user) throw new HttpError(401, 'Invalid or expired token');
    if (!user.is_active) throw new HttpError(403, 'Account is disabled');
    return { user, session };
  }

  /**
   * The request's principal from its bearer token. Personal access tokens count only where
   * `patScope` is given ("read" or "write").
   */
  authenticate(req: IncomingMessage, patScope?: 'read' | 'write'): Principal {
    const header = req.headers.authorization;
    const match = typeof header === 'string' ? /^Bearer\s+(\S+)\s*$/i.exec(header) : null;
    if (!match) throw new HttpError(401, 'Not authenticated');
    const token = match[1] as string;
    if (token.startsWith(PAT_PREFIX)) {
      if (!patScope) throw new HttpError(401, 'Personal access tokens cannot be used here');
      const hash = sha256(token);
      const pat = this.store.state.pats.find((p) => p.token_hash === hash && !p.revoked_at);
      if (!pat) throw new HttpError(401, 'Invalid or expired token');
      const user = this.findUser(pat.user_id);
      if (!user) throw new HttpError(401, 'Invalid or expired token');
      if (!user.is_active) throw new HttpError(403, 'Account is disabled');
      if (!pat.scopes.includes(patScope)) throw new HttpError(403, `This token lacks the ${patScope} scope`);
      return { user, session: undefined, pat };
    }
    const { user, session } = this.sessionFromAccessToken(token);
    // Last activity is kept to the minute, so that requests do not rewrite the data file each time.
    if (this.now() - Date.parse(session.last_active_at) > 60_000) {
      session.last_active_at = this.nowIso();
      this.store.save();
    }
    return { user, session, pat: undefined };
  }

  /** Ends a session: its refresh token stops working and its sockets close as revoked. */
  revokeSession(session: SessionRecord): void {
    if (session.revoked_at) return;
    session.revoked_at = this.nowIso();
    session.previous = [];
    this.hub.close(session.user_id, CLOSE_SESSION_REVOKED, 'Session revoked', session.id);
  }

  /** Tells the user's sockets about new changes, carrying them inline. */
  announceChanges(userId: string, changes: WireChange[]): void {
    if (changes.length === 0) return;
    const sync = this.store.userSync(userId);
    this.hub.send(userId, { type: 'sync_available', payload: { latest_seq: sync.seq, changes } });
    if (changes.some((c) => c.entity_type === 'focus_session')) this.hub.send(userId, { type: 'focus_state_changed' });
  }
}
