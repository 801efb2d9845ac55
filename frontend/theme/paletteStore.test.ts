// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deriveThemeVariables, emptyTheme, type CustomTheme } from './customPalette';
import {
  ACTIVE_THEME_SCOPE_KEY,
  accountThemeKey,
  CUSTOM_THEME_KEY,
  THEME_VARS_KEY,
  useCustomThemeStore,
  type ThemeRecord,
} from './paletteStore';

const A = '["http://server/","a"]';
const B = '["http://server/","b"]';
const state = () => useCustomThemeStore.getState();
const theme = (light: CustomTheme['light'] = {}, dark: CustomTheme['dark'] = {}): CustomTheme => ({ version: 1, light, dark });
const stored = (key: string): unknown => {
  const text = localStorage.getItem(key);
  return text === null ? null : JSON.parse(text);
};

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ now: 1_000_000 });
  useCustomThemeStore.setState({ scope: null, theme: emptyTheme(), updatedAt: null, editCount: 0 });
});
afterEach(() => vi.useRealTimers());

describe('edits', () => {
  it('stamps, counts and saves the account copy, the device copy and both modes\u2019 variables', () => {
    state().selectScope(A);
    state().setColor('light', 'accent', '2f6fed');
    expect(state()).toMatchObject({ theme: theme({ accent: '#2F6FED' }), updatedAt: 1_000_000, editCount: 1 });
    expect(stored(accountThemeKey(A))).toEqual({ theme: theme({ accent: '#2F6FED' }), updatedAt: 1_000_000 });
    expect(localStorage.getItem(ACTIVE_THEME_SCOPE_KEY)).toBe(A);
    expect(stored(CUSTOM_THEME_KEY)).toEqual(theme({ accent: '#2F6FED' }));
    expect(stored(THEME_VARS_KEY)).toEqual({ light: deriveThemeVariables('light', { accent: '#2F6FED' }), dark: {} });
    // Within the same millisecond the next edit is still strictly later.
    state().setColor('dark', 'canvas', '#000');
    expect(state().updatedAt).toBe(1_000_001);
  });

  it('ignores an invalid colour and an edit that changes nothing; the same preset twice counts once', () => {
    state().setColor('light', 'accent', 'blue');
    expect(state().editCount).toBe(0);
    state().applyPreset('sky');
    state().applyPreset('sky');
    expect(state()).toMatchObject({ theme: theme({ accent: '#2F6FED' }, { accent: '#6EA2FF' }), editCount: 1 });
    state().resetMode('dark');
    state().resetMode('dark');
    expect(state().editCount).toBe(2);
  });

  it('removes the device copy and the variables once both modes are reset', () => {
    state().applyPreset('rose');
    expect(localStorage.getItem(THEME_VARS_KEY)).not.toBeNull();
    state().resetMode('light');
    state().resetMode('dark');
    expect(localStorage.getItem(CUSTOM_THEME_KEY)).toBeNull();
    expect(localStorage.getItem(THEME_VARS_KEY)).toBeNull();
  });

  it('imports only the modes a file has colours for, and answers the parse result', () => {
    state().applyPreset('teal');
    expect(state().importJson('{"dark": {"canvas": "#111111"}}')).toMatchObject({ ok: true });
    expect(state().theme).toEqual(theme({ accent: '#0F8F8A' }, { canvas: '#111111' }));
    expect(state().importJson('{"light": 5}')).toMatchObject({ ok: false, key: 'settings.themeImport.invalidPalette' });
    expect(state().editCount).toBe(2);
  });
});

describe('scopes and server copies', () => {
  it('carries an unscoped palette into an account without a copy, and starts empty when coming from another account', () => {
    state().applyPreset('amber');
    const carried = { theme: state().theme, updatedAt: state().updatedAt };
    state().selectScope(A);
    expect(stored(accountThemeKey(A))).toEqual(carried);
    state().selectScope(B);
    expect(state()).toMatchObject({ scope: B, theme: emptyTheme(), updatedAt: null });
    expect(localStorage.getItem(CUSTOM_THEME_KEY)).toBeNull();
    state().selectScope(A);
    expect(state()).toMatchObject({ scope: A, ...carried, editCount: 1 });
  });

  it.each<[string, number | null, ThemeRecord, boolean]>([
    ['a newer server copy', 100, { theme: theme({ accent: '#111111' }), updatedAt: 200 }, true],
    ['a tie with a different palette', 100, { theme: theme({ accent: '#111111' }), updatedAt: 100 }, true],
    ['an older server copy', 300, { theme: theme({ accent: '#111111' }), updatedAt: 200 }, false],
    ['a server copy without a time', null, { theme: theme({ accent: '#111111' }), updatedAt: null }, false],
    ['any timed copy over a never-edited one', null, { theme: theme({ accent: '#111111' }), updatedAt: 5 }, true],
  ])('acceptCloudTheme takes %s: %s', (_, localTime, record, taken) => {
    useCustomThemeStore.setState({ scope: A, theme: theme({ accent: '#222222' }), updatedAt: localTime });
    state().acceptCloudTheme(A, record);
    expect(state().theme.light.accent).toBe(taken ? '#111111' : '#222222');
    expect(state().editCount).toBe(0);
    if (taken) expect(stored(accountThemeKey(A))).toEqual(record);
  });

  it('drops a server copy for another scope and sanitises what it takes', () => {
    useCustomThemeStore.setState({ scope: A });
    state().acceptCloudTheme(B, { theme: theme({ accent: '#111111' }), updatedAt: 5 });
    expect(state().theme).toEqual(emptyTheme());
    state().acceptCloudTheme(A, { theme: { version: 1, light: { accent: 'abc', glow: '#fff' } as never, dark: [] as never }, updatedAt: 5 });
    expect(state().theme).toEqual(theme({ accent: '#AABBCC' }));
  });

  it('resets to the empty theme with no scope', () => {
    state().selectScope(A);
    state().applyPreset('rose');
    state().resetTheme();
    expect(state()).toMatchObject({ scope: null, theme: emptyTheme(), updatedAt: null });
    expect(localStorage.getItem(ACTIVE_THEME_SCOPE_KEY)).toBeNull();
    expect(localStorage.getItem(THEME_VARS_KEY)).toBeNull();
  });
});

describe('other windows', () => {
  const writeAccount = (scope: string, record: ThemeRecord) => localStorage.setItem(accountThemeKey(scope), JSON.stringify(record));

  it('starts from the active scope\u2019s account copy, else the device copy untimed', async () => {
    writeAccount(A, { theme: theme({ text: '#101010' }), updatedAt: 7 });
    localStorage.setItem(ACTIVE_THEME_SCOPE_KEY, A);
    vi.resetModules();
    const fresh = (await import('./paletteStore')).useCustomThemeStore.getState();
    expect(fresh).toMatchObject({ scope: A, theme: theme({ text: '#101010' }), updatedAt: 7, editCount: 0 });
    localStorage.removeItem(ACTIVE_THEME_SCOPE_KEY);
    localStorage.setItem(CUSTOM_THEME_KEY, JSON.stringify(theme({}, { accent: '#ABCDEF', bogus: 1 } as never)));
    vi.resetModules();
    expect((await import('./paletteStore')).useCustomThemeStore.getState()).toMatchObject({ scope: null, theme: theme({}, { accent: '#ABCDEF' }), updatedAt: null });
  });

  it('follows a newer copy in force, and ignores unrelated keys and older copies', () => {
    state().selectScope(A);
    state().applyPreset('sky');
    writeAccount(A, { theme: theme({ accent: '#333333' }), updatedAt: 2_000_000 });
    state().reload('tovimar-appearance');
    expect(state().theme.light.accent).toBe('#2F6FED');
    state().reload(accountThemeKey(A));
    expect(state()).toMatchObject({ theme: theme({ accent: '#333333' }), updatedAt: 2_000_000 });
    writeAccount(A, { theme: theme({ accent: '#444444' }), updatedAt: 10 });
    state().reload(accountThemeKey(A));
    expect(state().theme.light.accent).toBe('#333333');
    // A cleared storage (another window signed out) counts.
    localStorage.clear();
    state().reload(null);
    expect(state()).toMatchObject({ scope: null, theme: emptyTheme(), updatedAt: null });
  });
});
