// The one HTTP client of the front end: server address, session tokens, token refresh shared
// across windows, revocation, and the wire mapping of records.

import { shellIpc } from '../ground/shellIpc';
import { translate } from '../i18n';
import { platform, readStorage, writeStorage } from '../ground/platform';

export { fromWire, toWire, wireEntityTypes, wireFieldNames, entityTypeFromWire } from './wire';

export interface SessionTokens {
  accessToken: string;
  refreshToken: string;
  userId?: string;
}

export type RevocationReason = 'unauthorized' | 'account-suspended';

export interface ApiRequestOptions extends Omit<RequestInit, 'signal'> {
  /** Send the bearer token and take part in refresh and revocation (default true). */
  auth?: boolean;
  /** A value sent as the JSON body. */
  json?: unknown;
  signal?: AbortSignal | null;
}

export interface ApiClientOptions {
  baseUrl?: string;
  fetch?: (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;
  tokens?: SessionTokens;
  persistSession?: true;
}

export const requestTimeoutMs = 15000;
export const SERVER_KEY = 'tovimar-api-server';
export const SESSION_KEY = 'tovimar-api-session';

/** The built-in planner server, a setting of the build. */
export const DEFAULT_SERVER_URL: string =
  (import.meta.env?.VITE_TOVIMAR_DEFAULT_SERVER as string | undefined) ?? 'https://api.tovimar.app';

export class ApiError extends Error {
  override readonly name = 'ApiError';
  readonly status: number;
  readonly body: unknown;

  constructor(status: number, body: unknown) {
    super(`API request failed with HTTP ${status}`);
    this.status = status;
    this.body = body;
  }
}

function abortError(message: string): DOMException {
  return new DOMException(message, 'AbortError');
}

/** Host names that get plain http when typed without a scheme. */
export function isLocalNetworkHost(host: string): boolean {
  const name = host.toLowerCase();
  if (name === 'localhost' || name.endsWith('.local')) return true;
  const parts = name.split('.');
  if (parts.length !== 4 || !parts.every((p) => /^\d{1,3}$/.test(p))) return false;
  const numbers = parts.map(Number);
  if (numbers.some((n) => n > 255)) return false;
  const [a, b] = numbers as [number, number];
  return a === 127 || a === 10 || (a === 192 && b === 168) || (a === 172 && b >= 16 && b <= 31);
}

/** Normalises a typed server address; "" stays "" (no configured server). */
export function normalizeServerAddress(text: string): string {
  const trimmed = text.trim();
  if (!trimmed) return '';
  let url: URL;
  if (/^https?:\/\//i.test(trimmed)) {
    url = new URL(trimmed);
  } else {
    url = new URL(`https://${trimmed}`);
    if (isLocalNetworkHost(url.hostname)) url = new URL(`http://${trimmed}`);
  }
  if (url.username || url.password || url.pathname !== '/' || url.search || url.hash || /[?#]/.test(trimmed)) {
    throw new TypeError(translate('error.serverAddress'));
  }
  return url.toString().replace(/\/+$/, '');
}

/** The claims of an access token, read without any signature check; {} on any failure. */
export function decodeTokenClaims(token: string): Record<string, unknown> {
  try {
    const middle = token.split('.')[1];
    if (!middle) return {};
    const base64 = middle.replace(/-/g, '+').replace(/_/g, '/').padEnd(Math.ceil(middle.length / 4) * 4, '=');
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const value: unknown = JSON.parse(new TextDecoder().decode(bytes));
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

function tokenUserId(tokens: SessionTokens): string | undefined {
  if (tokens.userId) return tokens.userId;
  const sub = decodeTokenClaims(tokens.accessToken).sub;
  return typeof sub === 'string' && sub ? sub : undefined;
}

/** The body of a response: parsed JSON for a JSON content type, else text; undefined when empty. */
export async function readResponseBody(response: Response): Promise<unknown> {
  const text = await response.text();
  if (!text) return undefined;
  if (!(response.headers.get('content-type') ?? '').toLowerCase().includes('json')) return text;
  try {
    return JSON.parse(text) as unknown;
  } catch (error) {
    if (response.ok) throw error;
    return text;
  }
}

const suspensionWords = /suspend|bann|disabled/;

/**
 * Whether a failed answer ends the session: every 401, and a 403 that says the account is
 * suspended. A machine code (`code`, `error_code`) counts when it contains one of the words;
 * a human text (`detail`, `message`, a text body) only when it also names the account or user,
 * so that "Imports are disabled on this server" is an ordinary refusal, not a sign-out.
 */
export function isRevocationResponse(status: number, body: unknown): boolean {
  if (status === 401) return true;
  if (status !== 403) return false;
  const codes: string[] = [];
  const texts: string[] = [];
  const walk = (value: unknown, depth: number): void => {
    if (depth > 8) return;
    if (typeof value === 'string') {
      texts.push(value);
      return;
    }
    if (typeof value !== 'object' || value === null) return;
    for (const field of ['code', 'error_code', 'detail', 'message']) {
      if (!Object.hasOwn(value, field)) continue;
      const v = (value as Record<string, unknown>)[field];
      if (typeof v === 'string') (field === 'code' || field === 'error_code' ? codes : texts).push(v);
      else walk(v, depth + 1);
    }
  };
  walk(body, 0);
  if (codes.some((c) => suspensionWords.test(c.toLowerCase()))) return true;
  return texts.some((t) => {
    const lower = t.toLowerCase();
    return suspensionWords.test(lower) && /\b(account|user)\b/.test(lower);
  });
}

/** Both rotated tokens of a refresh answer; a type error when either is missing. */
export function parseRotatedTokens(body: unknown): { accessToken: string; refreshToken: string } {
  const b = (typeof body === 'object' && body !== null ? body : {}) as Record<string, unknown>;
  const accessToken = b.access_token ?? b.accessToken;
  const refreshToken = b.refresh_token ?? b.refreshToken;
  if (typeof accessToken !== 'string' || !accessToken || typeof refreshToken !== 'string' || !refreshToken) {
    throw new TypeError('Refresh response must include both rotated session tokens');
  }
  return { accessToken, refreshToken };
}

/** Runs an operation with a signal that fires after `requestTimeoutMs` or when the caller's fires. */
export function withTimeout<T>(
  callerSignal: AbortSignal | null | undefined,
  operation: (signal: AbortSignal) => Promise<T>,
): Promise<T> {
  const controller = new AbortController();
  return new Promise<T>((resolve, reject) => {
    const onCallerAbort = (): void => controller.abort(callerSignal?.reason);
    const timer = setTimeout(
      () => controller.abort(new DOMException(translate('error.timeout'), 'TimeoutError')),
      requestTimeoutMs,
    );
    const onAbort = (): void => reject(controller.signal.reason);
    controller.signal.addEventListener('abort', onAbort, { once: true });
    const finish = (): void => {
      clearTimeout(timer);
      callerSignal?.removeEventListener('abort', onCallerAbort);
      controller.signal.removeEventListener('abort', onAbort);
    };
    if (callerSignal?.aborted) onCallerAbort();
    else callerSignal?.addEventListener('abort', onCallerAbort, { once: true });
    if (controller.signal.aborted) {
      finish();
      reject(controller.signal.reason);
      return;
    }
    let running: Promise<T>;
    try {
      running = operation(controller.signal);
    } catch (error) {
      running = Promise.reject(error);
    }
    running.then(
      (value) => {
        finish();
        resolve(value);
      },
      (error: unknown) => {
        finish();
        reject(error);
      },
    );
  });
}

interface Session {
  tokens: SessionTokens;
  refreshing?: Promise<void> | undefined;
}

interface StoredSession {
  server: string;
  tokens: SessionTokens;
}

export class ApiClient {
  readonly defaultBaseUrl: string;
  readonly persistSession: boolean;
  private configuredBaseUrl = '';
  private readonly fetcher: (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;
  private session: Session | null = null;
  private readonly sessionListeners = new Set<(signedIn: boolean) => void>();
  private readonly revocationListeners = new Set<(reason: RevocationReason) => void>();

  constructor(options: ApiClientOptions = {}) {
    this.defaultBaseUrl = (options.baseUrl ?? DEFAULT_SERVER_URL).trim();
    this.persistSession = options.persistSession === true;
    const given = options.fetch;
    this.fetcher = given ?? ((input, init) => platform().fetch(input, init));
    if (this.persistSession) {
      this.configuredBaseUrl = this.readStoredServer();
      const stored = this.readSession();
      if (stored) this.session = { tokens: stored.tokens };
      platform()
        .windowEvents()
        ?.addEventListener('storage', (event) => {
          const key = (event as StorageEvent).key;
          if (key === null || key === SESSION_KEY || key === SERVER_KEY) this.handleStoredSession();
        });
    }
    if (options.tokens) this.session = { tokens: { ...options.tokens } };
  }

  private readStoredServer(): string {
    try {
      return normalizeServerAddress(readStorage(SERVER_KEY) ?? '');
    } catch {
      return '';
    }
  }

  private readSession(): StoredSession | null {
    const text = readStorage(SESSION_KEY);
    if (!text) return null;
    try {
      const value = JSON.parse(text) as Partial<StoredSession> | null;
      const tokens = value?.tokens;
      if (
        value?.server !== this.resolveUrl('') ||
        typeof tokens?.accessToken !== 'string' ||
        typeof tokens.refreshToken !== 'string' ||
        !tokens.accessToken ||
        !tokens.refreshToken
      ) {
        return null;
      }
      const copy: SessionTokens = { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken };
      if (typeof tokens.userId === 'string') copy.userId = tokens.userId;
      return { server: value.server, tokens: copy };
    } catch {
      return null;
    }
  }

  private saveSession(): void {
    if (!this.persistSession) return;
    const value = this.session ? JSON.stringify({ server: this.resolveUrl(''), tokens: this.session.tokens }) : null;
    writeStorage(SESSION_KEY, value);
  }

  private notifySession(): void {
    const signedIn = this.session !== null;
    for (const listener of [...this.sessionListeners]) listener(signedIn);
  }

  /** Another window changed the stored session or server. */
  private handleStoredSession(): void {
    const before = this.getConfiguredBaseUrl();
    this.configuredBaseUrl = this.readStoredServer();
    const stored = this.readSession();
    if (
      before === this.getConfiguredBaseUrl() &&
      stored &&
      this.session &&
      tokenUserId(stored.tokens) !== undefined &&
      tokenUserId(stored.tokens) === tokenUserId(this.session.tokens)
    ) {
      this.session.tokens = stored.tokens;
      return;
    }
    this.session = stored ? { tokens: stored.tokens } : null;
    this.notifySession();
  }

  getConfiguredBaseUrl(): string {
    return this.configuredBaseUrl || this.defaultBaseUrl;
  }

  setBaseUrl(text: string): void {
    const next = normalizeServerAddress(text);
    if (next === this.configuredBaseUrl) return;
    const before = this.getConfiguredBaseUrl();
    this.configuredBaseUrl = next;
    if (this.persistSession) writeStorage(SERVER_KEY, next || null);
    if (this.session && before !== this.getConfiguredBaseUrl()) this.setTokens(null);
  }

  /** An absolute address below the base address; refuses anything outside the base's origin. */
  resolveUrl(path: string): string {
    const base = new URL(this.getConfiguredBaseUrl(), platform().pageUrl());
    base.pathname = base.pathname.replace(/\/*$/, '/');
    base.search = '';
    base.hash = '';
    const url = new URL(path.replace(/^\/+/, ''), base);
    if ((url.protocol !== 'http:' && url.protocol !== 'https:') || url.origin !== base.origin) {
      throw new TypeError('API requests must use the configured HTTP(S) origin');
    }
    return url.toString();
  }

  setTokens(tokens: SessionTokens | null): void {
    this.session = tokens ? { tokens: { ...tokens } } : null;
    this.saveSession();
    this.notifySession();
  }

  subscribeSession(listener: (signedIn: boolean) => void): () => void {
    this.sessionListeners.add(listener);
    listener(this.session !== null);
    return () => this.sessionListeners.delete(listener);
  }

  subscribeRevocation(listener: (reason: RevocationReason) => void): () => void {
    this.revocationListeners.add(listener);
    return () => this.revocationListeners.delete(listener);
  }

  revokeLocally(reason: RevocationReason): void {
    if (!this.session) return;
    this.setTokens(null);
    for (const listener of [...this.revocationListeners]) listener(reason);
  }

  getUserId(): string | undefined {
    return this.session ? tokenUserId(this.session.tokens) : undefined;
  }

  getSessionId(): string | undefined {
    if (!this.session) return undefined;
    const sid = decodeTokenClaims(this.session.tokens.accessToken).sid;
    return typeof sid === 'string' ? sid : undefined;
  }

  getAccessToken(): string | undefined {
    return this.session?.tokens.accessToken;
  }

  getRefreshToken(): string | undefined {
    return this.session?.tokens.refreshToken;
  }

  getWorkspaceKey(): string {
    const userId = this.getUserId();
    if (!userId) return '';
    return JSON.stringify([new URL(this.resolveUrl('')).origin, userId]);
  }

  isNative(): boolean {
    return shellIpc() !== null;
  }

  request<T = unknown>(path: string, options: ApiRequestOptions = {}): Promise<T> {
    return this.send(path, options, (response) => readResponseBody(response)) as Promise<T>;
  }

  requestBlob(path: string, options: ApiRequestOptions = {}): Promise<Blob> {
    return this.send(path, options, (response) => response.blob());
  }

  private async send<T>(path: string, options: ApiRequestOptions, read: (response: Response) => Promise<T>): Promise<T> {
    const url = this.resolveUrl(path);
    const { auth = true, json, signal, headers: givenHeaders, ...init } = options;
    const headers = new Headers(givenHeaders);
    let body = init.body;
    if (json !== undefined) {
      if (body !== undefined && body !== null) throw new TypeError('API request accepts either body or json');
      body = JSON.stringify(json);
      if (!headers.has('Content-Type')) headers.set('Content-Type', 'application/json');
    }
    // The session and its token are taken now, so a request started just before a sign-out
    // still carries the token it was started with.
    const session = auth ? this.session : null;
    const sentAccess = session?.tokens.accessToken;
    if (session) headers.set('Authorization', `Bearer ${sentAccess}`);
    const stillCurrent = (): void => {
      if (session && this.session !== session) throw abortError('The active session changed');
    };
    return withTimeout(signal, async (timeoutSignal) => {
      const perform = (): Promise<Response> => this.fetcher(url, { ...init, body, headers, signal: timeoutSignal });
      let response = await perform();
      if (response.status === 401 && session && this.session === session) {
        if (session.tokens.accessToken === sentAccess) await this.refreshSession(session);
        if (this.session === session) {
          await response.body?.cancel().catch(() => undefined);
          headers.set('Authorization', `Bearer ${session.tokens.accessToken}`);
          response = await perform();
        }
      }
      stillCurrent();
      if (!response.ok) {
        const errorBody = await readResponseBody(response).catch(() => undefined);
        if (session && this.session === session && isRevocationResponse(response.status, errorBody)) {
          this.revokeLocally(response.status === 401 ? 'unauthorized' : 'account-suspended');
        }
        throw new ApiError(response.status, errorBody);
      }
      const result = await read(response);
      stillCurrent();
      return result;
    });
  }

  /** One refresh per session object; concurrent callers share it. */
  private refreshSession(session: Session): Promise<void> {
    if (session.refreshing) return session.refreshing;
    const startedWith = session.tokens.refreshToken;
    const run = withTimeout<void>(undefined, async (signal) => {
      const locks = this.persistSession ? platform().locks() : null;
      if (!locks) return this.rotateTokens(session, signal, startedWith);
      await locks.request(`tovimar-session:${this.resolveUrl('')}`, { signal }, () =>
        this.rotateTokens(session, signal, startedWith),
      );
    });
    const shared = run.finally(() => {
      session.refreshing = undefined;
    });
    session.refreshing = shared;
    return shared;
  }

  private async rotateTokens(session: Session, signal: AbortSignal, startedWith: string): Promise<void> {
    if (this.session !== session) return;
    // Another window's rotation may already have reached this session through a storage event
    // while this window waited for the lock.
    if (session.tokens.refreshToken !== startedWith) return;
    if (this.persistSession) {
      const stored = this.readSession();
      if (
        stored &&
        stored.tokens.refreshToken !== session.tokens.refreshToken &&
        tokenUserId(stored.tokens) === this.getUserId()
      ) {
        session.tokens = stored.tokens;
        return;
      }
    }
    try {
      const answer = await this.request('/api/v1/auth/refresh', {
        method: 'POST',
        auth: false,
        cache: 'no-store',
        json: { refresh_token: session.tokens.refreshToken },
        signal,
      });
      const rotated = parseRotatedTokens(answer);
      if (this.session !== session) return;
      const tokens: SessionTokens = { ...rotated };
      if (session.tokens.userId !== undefined) tokens.userId = session.tokens.userId;
      session.tokens = tokens;
      this.saveSession();
    } catch (error) {
      if (error instanceof ApiError && (error.status === 401 || error.status === 403) && this.session === session) {
        this.revokeLocally(error.status === 401 ? 'unauthorized' : 'account-suspended');
      }
      throw error;
    }
  }

  /** Ends a server-side session (default: the own one); the own one is then dropped locally. */
  async revokeSession(sessionId?: string): Promise<void> {
    const remembered = this.session;
    const ownId = this.getSessionId();
    const own = sessionId === undefined || sessionId === ownId;
    const id = sessionId ?? ownId;
    if (id) {
      try {
        await this.request(`/api/v1/auth/sessions/${encodeURIComponent(id)}`, { method: 'DELETE' });
      } catch (error) {
        if (!(own && error instanceof ApiError && (error.status === 401 || error.status === 404))) throw error;
      }
    }
    if (own && remembered && this.session === remembered) this.setTokens(null);
  }

  revokeOtherSessions(): Promise<{ revoked_count?: number }> {
    return this.request('/api/v1/auth/sessions/revoke-others', { method: 'POST' });
  }
}

/** The shared client of every page, with the session kept in local storage. */
export const api = new ApiClient({ persistSession: true });
