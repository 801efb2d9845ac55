import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  accountLanguageKey,
  DEVICE_LANGUAGE_KEY,
  getLocale,
  initialLanguageState,
  LANGUAGE_KEY,
  parseLanguageRecord,
  useI18nStore,
} from './store';

const SCOPE = JSON.stringify(['https://planner.example.com/', 'user-1']);
const OTHER = JSON.stringify(['https://planner.example.com/', 'user-2']);
const T0 = Date.UTC(2026, 5, 1, 8, 0, 0);

function restart(): void {
  useI18nStore.setState(initialLanguageState());
}

function stored(key: string): unknown {
  const text = localStorage.getItem(key);
  return text === null ? null : JSON.parse(text);
}

const store = () => useI18nStore.getState();

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(T0);
  restart();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('start of the store', () => {
  it('takes the stored preference and the device copy time when they agree', () => {
    localStorage.setItem(LANGUAGE_KEY, 'zh-CN');
    localStorage.setItem(DEVICE_LANGUAGE_KEY, JSON.stringify({ preference: 'zh-CN', updatedAt: 123 }));
    restart();
    expect(store()).toMatchObject({ preference: 'zh-CN', locale: 'zh-CN', updatedAt: 123, scope: null, editCount: 0 });
  });

  it.each([
    ['a device copy of another preference', 'en-US', { preference: 'zh-CN', updatedAt: 5 }, 'en-US'],
    ['an invalid stored preference', 'klingon', { preference: 'zh-CN', updatedAt: 5 }, 'system'],
    ['no stored preference', null, null, 'system'],
  ])('has no time with %s', (_what, preference, device, expected) => {
    if (preference !== null) localStorage.setItem(LANGUAGE_KEY, preference);
    if (device) localStorage.setItem(DEVICE_LANGUAGE_KEY, JSON.stringify(device));
    restart();
    expect(store().preference).toBe(expected);
    expect(store().updatedAt).toBeNull();
  });
});

describe('parseLanguageRecord', () => {
  it.each([
    ['{"preference":"en-US","updatedAt":7}', { preference: 'en-US', updatedAt: 7 }],
    ['{"preference":"en-US","updatedAt":"7"}', { preference: 'en-US', updatedAt: null }],
    ['{"preference":"en-US","updatedAt":null}', { preference: 'en-US', updatedAt: null }],
    ['{"preference":"en-US"}', { preference: 'en-US', updatedAt: null }],
    ['{"preference":"de-DE","updatedAt":7}', null],
    ['"en-US"', null],
    ['null', null],
    ['not json', null],
    [null, null],
  ])('%s', (text, expected) => {
    expect(parseLanguageRecord(text)).toEqual(expected);
  });
});

describe('setLanguage', () => {
  it('stamps the choice, saves it and counts the edit', () => {
    store().setLanguage('zh-CN');
    expect(store()).toMatchObject({ preference: 'zh-CN', locale: 'zh-CN', updatedAt: T0, editCount: 1 });
    expect(getLocale()).toBe('zh-CN');
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe('zh-CN');
    expect(stored(DEVICE_LANGUAGE_KEY)).toEqual({ preference: 'zh-CN', updatedAt: T0 });
  });

  it('stamps the same language twice only once', () => {
    store().setLanguage('en-US');
    vi.setSystemTime(T0 + 1000);
    store().setLanguage('en-US');
    expect(store()).toMatchObject({ updatedAt: T0, editCount: 1 });
  });

  it('stamps the current language when no time is known', () => {
    expect(store().preference).toBe('system');
    store().setLanguage('system');
    expect(store()).toMatchObject({ preference: 'system', updatedAt: T0, editCount: 1 });
  });

  it('keeps every choice strictly newer than the one before', () => {
    store().setLanguage('zh-CN');
    store().setLanguage('en-US');
    expect(store().updatedAt).toBe(T0 + 1);
    // A clock set back still moves the stamp forward.
    vi.setSystemTime(T0 - 60_000);
    store().setLanguage('zh-CN');
    expect(store().updatedAt).toBe(T0 + 2);
    expect(store().editCount).toBe(3);
  });

  it('writes the account copy while an account is selected', () => {
    store().selectScope(SCOPE);
    store().setLanguage('zh-CN');
    expect(stored(accountLanguageKey(SCOPE))).toEqual({ preference: 'zh-CN', updatedAt: T0 });
    expect(localStorage.getItem(DEVICE_LANGUAGE_KEY)).toBeNull();
  });

  it('ignores a value that is no preference', () => {
    store().setLanguage('de-DE' as never);
    expect(store()).toMatchObject({ preference: 'system', editCount: 0 });
  });

  it('still changes the page when storage refuses the write', () => {
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    try {
      store().setLanguage('zh-CN');
      expect(store().locale).toBe('zh-CN');
    } finally {
      spy.mockRestore();
    }
  });
});

describe('selectScope', () => {
  it('does nothing for the scope in use', () => {
    store().setLanguage('zh-CN');
    const before = store();
    store().selectScope(null);
    expect(store()).toBe(before);
  });

  it('carries a newer device choice into the account and drops the device copy', () => {
    localStorage.setItem(accountLanguageKey(SCOPE), JSON.stringify({ preference: 'en-US', updatedAt: T0 - 10 }));
    store().setLanguage('zh-CN');
    store().selectScope(SCOPE);
    expect(store()).toMatchObject({ scope: SCOPE, preference: 'zh-CN', updatedAt: T0 });
    expect(stored(accountLanguageKey(SCOPE))).toEqual({ preference: 'zh-CN', updatedAt: T0 });
    expect(localStorage.getItem(DEVICE_LANGUAGE_KEY)).toBeNull();
  });

  it('uses the account copy when it is newer', () => {
    localStorage.setItem(accountLanguageKey(SCOPE), JSON.stringify({ preference: 'en-US', updatedAt: T0 + 10 }));
    store().setLanguage('zh-CN');
    store().selectScope(SCOPE);
    expect(store()).toMatchObject({ preference: 'en-US', locale: 'en-US', updatedAt: T0 + 10 });
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe('en-US');
  });

  it('uses the account copy when the device has no time', () => {
    localStorage.setItem(accountLanguageKey(SCOPE), JSON.stringify({ preference: 'zh-CN', updatedAt: 1 }));
    store().selectScope(SCOPE);
    expect(store()).toMatchObject({ preference: 'zh-CN', updatedAt: 1 });
  });

  it('starts an account without a copy from the current preference, unstamped', () => {
    localStorage.setItem(LANGUAGE_KEY, 'en-US');
    restart();
    store().selectScope(SCOPE);
    expect(store()).toMatchObject({ scope: SCOPE, preference: 'en-US', updatedAt: null });
    expect(stored(accountLanguageKey(SCOPE))).toEqual({ preference: 'en-US', updatedAt: null });
  });

  it('does not carry one account’s choice into another', () => {
    store().selectScope(SCOPE);
    store().setLanguage('zh-CN');
    store().selectScope(OTHER);
    expect(store()).toMatchObject({ scope: OTHER, preference: 'zh-CN', updatedAt: null });
  });

  it('keeps the language for the signed-out screens after sign-out', () => {
    store().selectScope(SCOPE);
    store().setLanguage('zh-CN');
    store().selectScope(null);
    expect(store()).toMatchObject({ scope: null, preference: 'zh-CN', updatedAt: null });
    expect(stored(DEVICE_LANGUAGE_KEY)).toEqual({ preference: 'zh-CN', updatedAt: null });
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe('zh-CN');
    restart();
    expect(store().locale).toBe('zh-CN');
  });
});

describe('acceptCloudLanguage', () => {
  beforeEach(() => {
    store().selectScope(SCOPE);
    store().setLanguage('zh-CN');
  });

  it.each([
    ['another account', OTHER, { preference: 'en-US' as const, updatedAt: T0 + 5 }],
    ['a record without time', SCOPE, { preference: 'en-US' as const, updatedAt: null }],
    ['an older record', SCOPE, { preference: 'en-US' as const, updatedAt: T0 - 1 }],
    ['a record that is no preference', SCOPE, { preference: 'de-DE' as never, updatedAt: T0 + 5 }],
  ])('ignores %s', (_what, scope, record) => {
    store().acceptCloudLanguage(scope, record);
    expect(store()).toMatchObject({ preference: 'zh-CN', updatedAt: T0 });
  });

  it.each([
    ['a newer record', T0 + 5],
    ['a record of the same time (the server wins a tie)', T0],
  ])('takes %s', (_what, updatedAt) => {
    store().acceptCloudLanguage(SCOPE, { preference: 'en-US', updatedAt });
    expect(store()).toMatchObject({ preference: 'en-US', locale: 'en-US', updatedAt, editCount: 1 });
    expect(stored(accountLanguageKey(SCOPE))).toEqual({ preference: 'en-US', updatedAt });
  });

  it('takes any record while the local time is unknown', () => {
    store().selectScope(OTHER);
    expect(store().updatedAt).toBeNull();
    store().acceptCloudLanguage(OTHER, { preference: 'en-US', updatedAt: null });
    expect(store()).toMatchObject({ preference: 'en-US', updatedAt: null });
  });
});
