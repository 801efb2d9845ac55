// The sign-in screen's requests and helpers: server configuration, device identity, client id,
// phone numbers and handing the tokens to the server client.
import { api, isLocalNetworkHost, normalizeServerAddress, type ApiClient } from '../data/apiClient';
import { platform } from '../ground/platform';
import type { Announcement } from '../data/announcements';
import { CredentialsMissingError } from './authErrors';

export type AuthMode = 'password' | 'sms';
export type SignupMode = 'open' | 'invite' | 'closed';

export interface AuthConfig {
  auth_mode: AuthMode;
  allow_signup?: boolean;
  signup_mode?: string;
  needs_setup?: boolean;
  announcements?: Announcement[];
  provider?: string;
  site_key?: string;
  version?: string;
}

export interface TokenResponse {
  access_token?: string;
  refresh_token?: string;
  token_type?: string;
  expires_in?: number;
  session_id?: string;
  user?: { id?: string; [field: string]: unknown };
}

export const CLIENT_ID_KEY = 'tovimar.client_id';

/** The sign-up mode of a configuration: an unknown mode counts as closed (the server decides). */
export function signupModeOf(config: AuthConfig | null): SignupMode {
  if (!config) return 'closed';
  const mode = config.signup_mode;
  if (mode === undefined || mode === null) return config.allow_signup === true ? 'open' : 'closed';
  return mode === 'open' || mode === 'invite' ? mode : 'closed';
}

/** A configuration the screen can use, or null when the address is not a planner server. */
export function readAuthConfig(body: unknown): AuthConfig | null {
  if (typeof body !== 'object' || body === null) return null;
  const mode = (body as { auth_mode?: unknown }).auth_mode;
  return mode === 'password' || mode === 'sms' ? (body as AuthConfig) : null;
}

/** The well-formed announcements of a configuration. */
export function announcementsOf(config: AuthConfig | null): Announcement[] {
  const list = config?.announcements;
  if (!Array.isArray(list)) return [];
  return list.filter(
    (a): a is Announcement =>
      typeof a === 'object' && a !== null && typeof a.id === 'string' && typeof a.title === 'string',
  );
}

/** E.164 text, or null when the text is not a phone number. */
export function normalizePhoneNumber(text: string): string | null {
  const compact = text.trim().replace(/[\s()-]/g, '');
  if (/^1\d{10}$/.test(compact)) return `+86${compact}`;
  return /^\+[1-9]\d{6,14}$/.test(compact) ? compact : null;
}

/** The trimmed `invite` parameter of the page address, "" when absent or unreadable. */
export function inviteCodeFromUrl(href: string = platform().pageUrl()): string {
  try {
    return (new URL(href).searchParams.get('invite') ?? '').trim();
  } catch {
    return '';
  }
}

const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
let memoryClientId: string | null = null;

function newUuid(): string | null {
  const c = globalThis.crypto as Crypto | undefined;
  if (typeof c?.randomUUID === 'function') return c.randomUUID();
  if (typeof c?.getRandomValues !== 'function') return null;
  const bytes = c.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** The installation's client id, made and stored on first use; null when no random source exists. */
export function getClientId(): string | null {
  const storage = platform().localStorage();
  let stored: string | null;
  try {
    stored = storage?.getItem(CLIENT_ID_KEY) ?? null;
  } catch {
    stored = null;
  }
  if (stored && uuidPattern.test(stored)) return stored;
  const id = memoryClientId ?? newUuid();
  if (!id) return null;
  try {
    if (!storage) throw new Error('no storage');
    storage.setItem(CLIENT_ID_KEY, id);
    memoryClientId = null;
  } catch {
    memoryClientId = id;
  }
  return id;
}

export function getDeviceInfo(
  nav: { platform?: string; userAgent?: string } = globalThis.navigator ?? {},
): { device_name: string; platform: string } {
  const text = `${nav.platform ?? ''} ${nav.userAgent ?? ''}`;
  if (/Win32|Windows/.test(text)) return { device_name: 'Tovimar Desktop (Windows)', platform: 'windows' };
  if (/MacIntel|Macintosh|Mac OS/.test(text)) return { device_name: 'Tovimar Desktop (macOS)', platform: 'macos' };
  if (/Linux/.test(text)) return { device_name: 'Tovimar Desktop (Linux)', platform: 'linux' };
  return { device_name: 'Tovimar Desktop', platform: 'desktop' };
}

/** The device fields every sign-in request carries. */
export function deviceFields(): Record<string, string> {
  const fields: Record<string, string> = { ...getDeviceInfo() };
  const clientId = getClientId();
  if (clientId) fields.client_id = clientId;
  return fields;
}

/** Hands a sign-in answer's tokens to the server client (after making `server` the configured one). */
export function applySignInResponse(response: TokenResponse, server?: string, client: ApiClient = api): void {
  const access = response?.access_token;
  const refresh = response?.refresh_token;
  if (typeof access !== 'string' || !access || typeof refresh !== 'string' || !refresh) {
    throw new CredentialsMissingError();
  }
  if (server !== undefined) client.setBaseUrl(server);
  const userId = response.user?.id;
  client.setTokens({ accessToken: access, refreshToken: refresh, ...(typeof userId === 'string' ? { userId } : {}) });
}

/** The answer of a sign-in that must name its user. */
export function requireUser(response: unknown): TokenResponse {
  const answer = response as TokenResponse | null;
  if (!answer || typeof answer.user?.id !== 'string' || !answer.user.id) throw new CredentialsMissingError();
  return answer;
}

/** A sign-in request: no bearer token, nothing cached. */
export function authRequest<T = unknown>(path: string, json?: unknown, signal?: AbortSignal, client: ApiClient = api): Promise<T> {
  return client.request<T>(path, {
    method: json === undefined ? 'GET' : 'POST',
    auth: false,
    cache: 'no-store',
    ...(json === undefined ? {} : { json }),
    ...(signal ? { signal } : {}),
  });
}

/** Whether a typed address would send passwords in the clear to a host that is not local. */
export function isPlainRemoteAddress(text: string): boolean {
  try {
    const url = new URL(normalizeServerAddress(text));
    const host = url.hostname.replace(/^\[|\]$/g, '');
    return url.protocol === 'http:' && host !== '::1' && !isLocalNetworkHost(host);
  } catch {
    return false;
  }
}
