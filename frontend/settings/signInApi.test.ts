// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../data/apiClient';
import { browserPlatform, setPlatform } from '../ground/platform';
import { CredentialsMissingError } from './authErrors';
import { applySignInResponse, CLIENT_ID_KEY, getClientId, getDeviceInfo, inviteCodeFromUrl, isPlainRemoteAddress, normalizePhoneNumber, signupModeOf } from './signInApi';

function memoryStorage(failWrites = false): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (k) => items.get(k) ?? null,
    key: (i) => [...items.keys()][i] ?? null,
    removeItem: (k) => void items.delete(k),
    setItem: (k, v) => {
      if (failWrites) throw new DOMException('full', 'QuotaExceededError');
      items.set(k, String(v));
    },
  };
}

afterEach(() => setPlatform(browserPlatform));

describe('normalizePhoneNumber', () => {
  it.each([
    ['138 0013 8000', '+8613800138000'],
    [' 138-0013-8000 ', '+8613800138000'],
    ['(138) 0013 8000', '+8613800138000'],
    ['+44 20 7946 0958', '+442079460958'],
    ['+1 (415) 555-0100', '+14155550100'],
    ['23800138000', null],
    ['12345', null],
    ['+0123456789', null],
    ['+12345', null],
    ['+1234567890123456', null],
    ['138.0013.8000', null],
    ['', null],
  ])('%j -> %j', (text, expected) => {
    expect(normalizePhoneNumber(text)).toBe(expected);
  });
});

describe('getClientId', () => {
  it('keeps a stored id of either case, replaces an unusable one, and holds one in memory while storage fails', () => {
    const storage = memoryStorage();
    setPlatform({ ...browserPlatform, localStorage: () => storage });
    storage.setItem(CLIENT_ID_KEY, 'ABCDEF01-2345-4678-9ABC-DEF012345678');
    expect(getClientId()).toBe('ABCDEF01-2345-4678-9ABC-DEF012345678');
    storage.setItem(CLIENT_ID_KEY, 'not-a-uuid');
    const made = getClientId();
    expect(made).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(storage.getItem(CLIENT_ID_KEY)).toBe(made);

    const failing = memoryStorage(true);
    setPlatform({ ...browserPlatform, localStorage: () => failing });
    const held = getClientId();
    expect(getClientId()).toBe(held);
    // Storage works again: the id held in memory is the one stored.
    setPlatform({ ...browserPlatform, localStorage: () => storage });
    storage.removeItem(CLIENT_ID_KEY);
    expect(getClientId()).toBe(held);
    expect(storage.getItem(CLIENT_ID_KEY)).toBe(held);
  });

  it('makes a version-4 id from random bytes when there is no random UUID', () => {
    const storage = memoryStorage();
    setPlatform({ ...browserPlatform, localStorage: () => storage });
    const real = globalThis.crypto;
    vi.stubGlobal('crypto', { getRandomValues: (bytes: Uint8Array) => real.getRandomValues(bytes) });
    try {
      expect(getClientId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('getDeviceInfo', () => {
  it.each([
    [{ platform: 'Win32', userAgent: '' }, 'Tovimar Desktop (Windows)', 'windows'],
    [{ platform: '', userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)' }, 'Tovimar Desktop (macOS)', 'macos'],
    [{ platform: 'Linux x86_64', userAgent: 'AppleWebKit/605.1.15' }, 'Tovimar Desktop (Linux)', 'linux'],
    [{ platform: '', userAgent: 'Something else' }, 'Tovimar Desktop', 'desktop'],
  ])('%j', (nav, device_name, platform) => {
    expect(getDeviceInfo(nav)).toEqual({ device_name, platform });
  });
});

describe('signupModeOf', () => {
  it.each([
    [null, 'closed'],
    [{ auth_mode: 'password' as const }, 'closed'],
    [{ auth_mode: 'password' as const, allow_signup: true }, 'open'],
    [{ auth_mode: 'password' as const, allow_signup: true, signup_mode: 'invite' }, 'invite'],
    [{ auth_mode: 'password' as const, allow_signup: true, signup_mode: 'closed' }, 'closed'],
    // An unknown mode is left to the server: no sign-up form.
    [{ auth_mode: 'password' as const, allow_signup: true, signup_mode: 'approval' }, 'closed'],
  ])('%j -> %s', (config, mode) => {
    expect(signupModeOf(config)).toBe(mode);
  });
});

describe('applySignInResponse', () => {
  it('refuses an answer without both tokens and otherwise signs the client in', () => {
    const client = new ApiClient({ baseUrl: 'https://planner.example' });
    expect(() => applySignInResponse({ access_token: 'a', refresh_token: '' }, undefined, client)).toThrow(CredentialsMissingError);
    expect(client.getUserId()).toBeUndefined();
    applySignInResponse({ access_token: 'a', refresh_token: 'r', user: { id: 'u1' } }, 'https://other.example', client);
    expect(client.getConfiguredBaseUrl()).toBe('https://other.example');
    expect(client.getUserId()).toBe('u1');
  });
});

describe('addresses', () => {
  it.each([
    ['http://planner.example', true],
    ['http://8.8.8.8:1420', true],
    ['planner.example', false],
    ['https://planner.example', false],
    ['http://127.0.0.1:1420', false],
    ['192.168.1.10:8080', false],
    ['http://[::1]:1420', false],
    ['not a url at all', false],
  ])('plain http to a remote host: %s -> %s', (address, warn) => {
    expect(isPlainRemoteAddress(address)).toBe(warn);
  });

  it.each([
    ['tovimar://app/desktop.html?invite=%20TOVIMAR-AB12-CD34%20', 'TOVIMAR-AB12-CD34'],
    ['tovimar://app/desktop.html', ''],
    ['not a url', ''],
  ])('invite from %s', (href, code) => {
    expect(inviteCodeFromUrl(href)).toBe(code);
  });
});
