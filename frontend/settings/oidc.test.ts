// @vitest-environment jsdom
// The single-sign-on return against the development planner server's built-in identity provider.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { api } from '../data/apiClient';
import { startTestServer, type TestServer } from '../data/testing/server';
import { completeOidcReturn, OIDC_ATTEMPT_KEY, OIDC_ATTEMPT_MS, oidcLoginUrl, recordOidcAttempt, resetOidcReturnForTests, useOidcReturn } from './oidc';
import { renderHook } from '@testing-library/react';

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
  await server.createUser('oidc-admin');
});
afterAll(() => server.close());

beforeEach(() => {
  resetOidcReturnForTests();
  sessionStorage.clear();
  api.setBaseUrl(server.url);
});
afterEach(() => {
  api.setTokens(null);
  window.history.replaceState(null, '', '/');
});

/** Runs the identity provider as a person would and returns the code it sends back. */
async function signOnCode(name: string): Promise<string> {
  const start = await fetch(`${server.url}/api/v1/auth/oidc/login?return_to=${encodeURIComponent('http://localhost/')}`, {
    redirect: 'manual',
  });
  const authorize = new URL(start.headers.get('location')!, server.url);
  const state = authorize.searchParams.get('state')!;
  const done = await fetch(`${server.url}/__idp__/authorize`, {
    method: 'POST',
    redirect: 'manual',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ state, username: name }).toString(),
  });
  return new URL(done.headers.get('location')!).searchParams.get('oidc_code')!;
}

function exchangeStillWorks(code: string): Promise<boolean> {
  return fetch(`${server.url}/api/v1/auth/oidc/exchange`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ code }),
  }).then((r) => r.ok);
}

function state() {
  return renderHook(() => useOidcReturn()).result.current;
}

describe('the single-sign-on return', () => {
  it('exchanges the code against the configured server when this page started the attempt', async () => {
    recordOidcAttempt();
    const code = await signOnCode('sso-person');
    window.history.replaceState({ kept: 1 }, '', `/desktop.html?oidc_code=${code}&x=1#/tasks`);
    const running = completeOidcReturn();
    // The parameters leave the address at once; the rest of it and the history state stay.
    expect(window.location.search).toBe('?x=1');
    expect(window.location.hash).toBe('#/tasks');
    expect(window.history.state).toEqual({ kept: 1 });
    expect(state().pending).toBe(true);
    await running;
    expect(state()).toEqual({ pending: false, error: null });
    expect(api.getUserId()).toBeTruthy();
    expect(sessionStorage.getItem(OIDC_ATTEMPT_KEY)).toBeNull();
    // Once per page load.
    window.history.replaceState(null, '', `/desktop.html?oidc_code=${code}`);
    await completeOidcReturn();
    expect(window.location.search).toBe(`?oidc_code=${code}`);
  });

  it.each([
    ['no attempt was started here', () => undefined],
    ['the attempt was for another server', () => {
      api.setBaseUrl('https://elsewhere.example');
      recordOidcAttempt();
      api.setBaseUrl(server.url);
    }],
    ['the attempt is stale', () => recordOidcAttempt(api, Date.now() - OIDC_ATTEMPT_MS - 1)],
  ])('refuses a code when %s, and never sends it', async (_label, arrange) => {
    arrange();
    const code = await signOnCode('sso-refused');
    window.history.replaceState(null, '', `/desktop.html?oidc_code=${code}`);
    await completeOidcReturn();
    expect(state()).toEqual({ pending: false, error: 'auth.oidcFailed' });
    expect(api.getUserId()).toBeUndefined();
    expect(await exchangeStillWorks(code)).toBe(true);
  });

  it.each([
    ['signup_closed', 'auth.signupDisabled'],
    ['invite_required', 'auth.oidcInviteRequired'],
    ['setup_required', 'auth.oidcSetupRequired'],
    ['constructor', 'auth.oidcFailed'],
    ['', 'auth.oidcFailed'],
  ])('shows oidc_error=%j as %s and removes it from the address', async (value, key) => {
    recordOidcAttempt();
    window.history.replaceState(null, '', `/desktop.html?oidc_error=${value}`);
    await completeOidcReturn();
    expect(state().error).toBe(key);
    expect(window.location.search).toBe('');
  });

  it('refuses a code the server does not know', async () => {
    recordOidcAttempt();
    window.history.replaceState(null, '', '/desktop.html?oidc_code=forged');
    await completeOidcReturn();
    expect(state().error).toBe('auth.oidcFailed');
  });

  it('builds the login address on the configured server with the invite and the page to come back to', () => {
    const page = 'tovimar://app/desktop.html?invite=A%26B%3DC#/tasks';
    expect(oidcLoginUrl(' A&B=C ', api, page)).toBe(
      `${server.url}/api/v1/auth/oidc/login?invite=A%26B%3DC&return_to=tovimar%3A%2F%2Fapp%2Fdesktop.html`,
    );
    expect(oidcLoginUrl('', api, page)).toBe(`${server.url}/api/v1/auth/oidc/login?return_to=tovimar%3A%2F%2Fapp%2Fdesktop.html`);
  });
});
