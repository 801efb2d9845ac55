// Single sign-on: the attempt is recorded before the page leaves for the server, and the code
// that comes back is exchanged once, against the configured server only, and only when this
// page started the attempt.
import { useSyncExternalStore } from 'react';
import { api, type ApiClient } from '../data/apiClient';
import { platform } from '../ground/platform';
import type { MessageKey } from '../i18n';
import { oidcErrorKeys } from './authErrors';
import { applySignInResponse, authRequest, deviceFields, requireUser } from './signInApi';

export const OIDC_ATTEMPT_KEY = 'tovimar.oidc.attempt';
/** How long a started attempt may take before its return is refused. */
export const OIDC_ATTEMPT_MS = 15 * 60 * 1000;

interface Attempt {
  nonce: string;
  server: string;
  startedAt: number;
}

function randomNonce(): string {
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** Records that this page starts a sign-on against the configured server. */
export function recordOidcAttempt(client: ApiClient = api, now = Date.now()): void {
  const attempt: Attempt = { nonce: randomNonce(), server: client.getConfiguredBaseUrl(), startedAt: now };
  try {
    platform().sessionStorage()?.setItem(OIDC_ATTEMPT_KEY, JSON.stringify(attempt));
  } catch {
    // Without session storage the return is refused, which is the safe outcome.
  }
}

/** Takes (and removes) the recorded attempt; true when it is this server's and still fresh. */
export function takeOidcAttempt(client: ApiClient = api, now = Date.now()): boolean {
  const storage = platform().sessionStorage();
  let text: string | null;
  try {
    text = storage?.getItem(OIDC_ATTEMPT_KEY) ?? null;
    storage?.removeItem(OIDC_ATTEMPT_KEY);
  } catch {
    return false;
  }
  if (!text) return false;
  try {
    const attempt = JSON.parse(text) as Partial<Attempt>;
    return (
      typeof attempt.nonce === 'string' &&
      attempt.nonce.length > 0 &&
      attempt.server === client.getConfiguredBaseUrl() &&
      typeof attempt.startedAt === 'number' &&
      now >= attempt.startedAt &&
      now - attempt.startedAt <= OIDC_ATTEMPT_MS
    );
  } catch {
    return false;
  }
}

export interface OidcReturnState {
  pending: boolean;
  error: MessageKey | null;
}

let state: OidcReturnState = { pending: false, error: null };
let started = false;
const listeners = new Set<() => void>();

function setState(next: OidcReturnState): void {
  state = next;
  for (const l of [...listeners]) l();
}

const codePattern = /^[A-Za-z0-9._~-]{1,512}$/;

/** Reads the sign-on return from the page address once per page load and completes it. */
export async function completeOidcReturn(client: ApiClient = api): Promise<void> {
  if (started) return;
  started = true;
  let url: URL;
  try {
    url = new URL(platform().pageUrl());
  } catch {
    return;
  }
  const code = url.searchParams.get('oidc_code');
  const error = url.searchParams.get('oidc_error');
  if (code === null && error === null) return;
  url.searchParams.delete('oidc_code');
  url.searchParams.delete('oidc_error');
  try {
    history.replaceState(history.state, '', url.toString());
  } catch {
    // the address keeps its parameters; they are read only once anyway
  }
  const ours = takeOidcAttempt(client);
  if (error !== null || !code) {
    setState({ pending: false, error: (error !== null && oidcErrorKeys.get(error)) || 'auth.oidcFailed' });
    return;
  }
  if (!ours || !codePattern.test(code)) {
    setState({ pending: false, error: 'auth.oidcFailed' });
    return;
  }
  setState({ pending: true, error: null });
  try {
    const answer = requireUser(
      await client.request('/api/v1/auth/oidc/exchange', {
        method: 'POST',
        auth: false,
        cache: 'no-store',
        credentials: 'same-origin',
        json: { code, ...deviceFields() },
      }),
    );
    applySignInResponse(answer, undefined, client);
    setState({ pending: false, error: null });
  } catch {
    setState({ pending: false, error: 'auth.oidcFailed' });
  }
}

/** For tests: forget that the return was handled. */
export function resetOidcReturnForTests(): void {
  started = false;
  state = { pending: false, error: null };
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const read = (): OidcReturnState => state;

/** The sign-on return's state; the gate starts the return once. */
export function useOidcReturn(): OidcReturnState {
  return useSyncExternalStore(subscribe, read, read);
}

export interface OidcProviders {
  enabled: boolean;
  displayName: string;
}

/** The server's single-sign-on provider, or null when it offers none. */
export async function fetchOidcProvider(signal: AbortSignal, client: ApiClient = api): Promise<OidcProviders | null> {
  const body = await authRequest<{ oidc?: { enabled?: unknown; display_name?: unknown } }>(
    '/api/v1/auth/providers',
    undefined,
    signal,
    client,
  );
  const oidc = body?.oidc;
  if (oidc?.enabled !== true) return null;
  return { enabled: true, displayName: typeof oidc.display_name === 'string' ? oidc.display_name : '' };
}

/** The page the server sends the sign-on back to: this page's address without its query and hash. */
export function oidcReturnAddress(pageUrl: string = platform().pageUrl()): string {
  const url = new URL(pageUrl);
  url.search = '';
  url.hash = '';
  return url.toString();
}

/**
 * The address the sign-on button leads to. Besides the invite it names the page to come back
 * to: the shell's pages live under the program's own scheme, which a server cannot guess.
 */
export function oidcLoginUrl(inviteCode: string, client: ApiClient = api, pageUrl?: string): string {
  const url = new URL(client.resolveUrl('/api/v1/auth/oidc/login'));
  const invite = inviteCode.trim();
  if (invite) url.searchParams.set('invite', invite);
  url.searchParams.set('return_to', oidcReturnAddress(pageUrl));
  return url.toString();
}
