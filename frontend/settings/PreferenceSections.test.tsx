// @vitest-environment jsdom
// The drop-down list's keyboard model and the preference sections against the development server.
import { act, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../data/apiClient';
import type { TestServer, TestUser } from '../data/testing/server';
import { useI18nStore } from '../i18n';
import { useAppearanceStore } from '../theme/appearanceStore';
import { listPlacement, ListboxSelect, stepEnabled } from './ListboxSelect';
import { validTimerValue } from './PreferenceSections';
import { SettingsView } from './SettingsPage';
import { withSettingsServer } from './testing/settingsServer';

configure({ asyncUtilTimeout: 10000 });

describe('ListboxSelect', () => {
  const options = [
    { value: 'a', label: 'Alpha' },
    { value: 'b', label: 'Beta', disabled: true },
    { value: 'c', label: 'Gamma' },
    { value: 'd', label: 'Delta' },
  ];

  it.each([
    [0, 1, 2],
    [2, -1, 0],
    [3, 1, 3],
    [0, -1, 0],
  ] as const)('from %i stepping %i lands on %i, skipping disabled options', (from, step, to) => {
    expect(stepEnabled(options, from, step)).toBe(to);
  });

  it.each([
    [{ top: 100, bottom: 140 }, 900, 4, { up: false, maxHeight: 256 }],
    [{ top: 700, bottom: 740 }, 800, 4, { up: true, maxHeight: 256 }],
    [{ top: 50, bottom: 90 }, 200, 10, { up: false, maxHeight: 120 }],
  ])('placement of %j in a window of %i px', (rect, height, count, expected) => {
    expect(listPlacement(rect, height, count)).toEqual(expected);
  });

  it('opens on ArrowDown, moves past disabled options, chooses with Enter, and ignores the same value', async () => {
    const onChange = vi.fn();
    render(<ListboxSelect ariaLabel="Letter" value="a" options={options} onChange={onChange} />);
    const u = userEvent.setup();
    const combo = screen.getByRole('combobox', { name: 'Letter' });
    combo.focus();
    await u.keyboard('{ArrowDown}');
    expect(combo.getAttribute('aria-expanded')).toBe('true');
    await u.keyboard('{ArrowDown}{Enter}');
    expect(onChange).toHaveBeenCalledWith('c');
    expect(screen.queryByRole('listbox')).toBeNull();
    await u.keyboard('{Enter}{Escape}');
    expect(screen.queryByRole('listbox')).toBeNull();
    await u.click(combo);
    await u.click(screen.getByRole('option', { name: 'Alpha' }));
    expect(onChange).toHaveBeenCalledTimes(1);
  });
});

it.each([
  ['25', 5, 120, true],
  ['7', 5, 120, true],
  ['4', 5, 120, false],
  ['121', 5, 120, false],
  ['2.5', 1, 30, false],
  ['', 1, 30, false],
])('timer value %j within %i..%i is %s', (text, min, max, valid) => {
  expect(validTimerValue(text, min, max)).toBe(valid);
});

describe('preference sections', () => {
  let server: TestServer;
  let account: TestUser;
  withSettingsServer((started) => (server = started));
  beforeEach(async () => {
    account = await server.createUser();
    act(() => api.setTokens({ accessToken: account.access_token, refreshToken: account.refresh_token, userId: account.user.id }));
  });

  async function open(name: string) {
    render(<SettingsView />);
    const u = userEvent.setup();
    await u.click(within(screen.getByRole('navigation', { name: 'Settings sections' })).getByRole('button', { name }));
    await screen.findByRole('heading', { level: 2, name });
    return u;
  }

  it('locks the pin buttons at the limits and saves a new order', async () => {
    const u = await open('Navigation and start page');
    const rows = () => screen.getAllByRole('listitem');
    // The default pins four items: the other three may be pinned, none unpinned below two.
    const pinButton = (name: string) => within(rows().find((row) => row.textContent?.startsWith(name))!).getByRole('button', { name: /^Pin/ });
    await u.click(pinButton('Stats'));
    await screen.findByText('Navigation settings synced.');
    expect((pinButton('Filters') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Move Tasks up' }) as HTMLButtonElement).disabled).toBe(true);
    await u.click(screen.getByRole('button', { name: 'Move Tasks down' }));
    await waitFor(() => expect(screen.getAllByRole('listitem')[0]!.textContent).toMatch(/^Calendar/));
    // The mirror the shell reads is written before the synced save.
    expect(JSON.parse(window.localStorage.getItem('tovimar-nav-prefs')!)).toMatchObject({
      navOrder: ['calendar', 'tasks', 'focus', 'habits', 'stats', 'filters', 'settings'],
      navPinned: ['calendar', 'tasks', 'focus', 'habits', 'stats'],
    });
  });

  it('summarises the appearance and navigation sections in the narrow list, following the language', async () => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 600 });
    act(() => useAppearanceStore.getState().setTheme('dark'));
    const view = render(<SettingsView />);
    // The security lists have loaded, so nothing is left in flight when the test ends.
    await screen.findByText('1 device');
    await screen.findByText('0 tokens');
    await screen.findByText('English · Dark · 25 min focus');
    // The earlier test left five items pinned with Calendar first.
    screen.getByText(/^(First item in the navigation bar|Calendar|Tasks) · [2-5] pinned$/);
    act(() => useI18nStore.getState().setLanguage('system'));
    await screen.findByText(/^Follow System \((English|Simplified Chinese)\) · /);
    act(() => {
      useI18nStore.getState().setLanguage('en-US');
      useAppearanceStore.getState().setTheme('system');
    });
    // Unmounted before the session ends, so no live query reads the closing database.
    view.unmount();
  });

  it('applies the theme at once and keeps the language choice pressed', async () => {
    const u = await open('Appearance and focus');
    await u.click(screen.getByRole('button', { name: 'Dark' }));
    expect(screen.getByRole('button', { name: 'Dark' }).getAttribute('aria-pressed')).toBe('true');
    await screen.findByText('Preferences synced.');
    await u.click(screen.getByRole('button', { name: 'Simplified Chinese' }));
    expect(useI18nStore.getState().locale).toBe('zh-CN');
    act(() => useI18nStore.getState().setLanguage('en-US'));
  });
});
