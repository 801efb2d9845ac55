// @vitest-environment jsdom
// The settings frame and the account sections against the development planner server, in-process.
import { act, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { api } from '../data/apiClient';
import type { TestServer, TestUser } from '../data/testing/server';
import { SettingsView } from './SettingsPage';
import { withSettingsServer } from './testing/settingsServer';
import { sectionSummaries } from './useSettingsData';

configure({ asyncUtilTimeout: 10000 });

let server: TestServer;
withSettingsServer((started) => (server = started));

async function signIn(extra: Record<string, unknown> = {}): Promise<TestUser> {
  const account = await server.control<TestUser>('users', { username: `u${Date.now()}${Math.random().toString(36).slice(2, 6)}`, ...extra });
  act(() => api.setTokens({ accessToken: account.access_token, refreshToken: account.refresh_token, userId: account.user.id }));
  return account;
}

const menuButtons = () => within(screen.getByRole('navigation', { name: 'Settings sections' })).getAllByRole('button');

describe('settings frame', () => {
  it('shows the administration section only to an administrator', async () => {
    await signIn();
    const { unmount } = render(<SettingsView />);
    await screen.findByRole('heading', { level: 2, name: 'Profile' });
    expect(menuButtons().map((button) => button.textContent)).toEqual([
      'Profile',
      'Signed-in devices',
      'MCP access tokens',
      'Appearance and focus',
      'Navigation and start page',
      expect.stringMatching(/^Calendar/),
      expect.any(String),
      expect.stringMatching(/^About/),
    ]);
    unmount();

    await signIn({ is_admin: true });
    render(<SettingsView />);
    await waitFor(() => expect(menuButtons().map((button) => button.textContent)).toContain('Admin'));
  });

  it('moves the selection with the arrow keys, Home and End, keeping one button in the tab order', async () => {
    await signIn();
    render(<SettingsView />);
    const u = userEvent.setup();
    const first = menuButtons()[0]!;
    expect(first.getAttribute('aria-current')).toBe('page');
    first.focus();
    await u.keyboard('{ArrowDown}');
    expect(await screen.findByRole('heading', { level: 2, name: 'Signed-in devices' })).toBeTruthy();
    expect(document.activeElement?.textContent).toBe('Signed-in devices');
    await u.keyboard('{End}');
    expect(document.activeElement?.textContent).toMatch(/^About/);
    await u.keyboard('{ArrowDown}');
    expect(document.activeElement?.textContent).toMatch(/^About/);
    await u.keyboard('{Home}{ArrowUp}');
    expect(document.activeElement?.textContent).toBe('Profile');
    expect(menuButtons().filter((button) => button.tabIndex === 0)).toHaveLength(1);
  });

  it('names an update the about section found in the menu until it is put off', async () => {
    await signIn();
    await server.control('fault', {
      path: '/api/v1/releases/latest',
      status: 200,
      body: { version: 'v0.2.9', download_url: 'https://objects.githubusercontent.com/t.run' },
    });
    render(<SettingsView />);
    const u = userEvent.setup();
    await u.click(menuButtons().find((button) => button.textContent?.startsWith('About'))!);
    await u.click(await screen.findByRole('button', { name: 'Check for updates' }));
    const dot = await screen.findByRole('img', { name: 'v0.2.8 · Update v0.2.9 available' });
    expect(dot.closest('button')?.textContent).toMatch(/^About/);
    await u.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByRole('img', { name: /Update/ })).toBeNull();
  });

  it('on a narrow window lists the sections with summaries and opens one through the shell navigation', async () => {
    await signIn();
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 500 });
    const navigation = { selected: undefined as string | undefined, open: vi.fn(), back: vi.fn() };
    const { rerender } = render(<SettingsView navigation={navigation} />);
    const list = screen.getByRole('list', { name: 'Settings sections' });
    await waitFor(() => expect(within(list).getByRole('button', { name: /Signed-in devices/ }).textContent).toMatch(/1 device/));
    await userEvent.setup().click(within(list).getByRole('button', { name: /MCP access tokens/ }));
    expect(navigation.open).toHaveBeenCalledWith('tokens');

    rerender(<SettingsView navigation={{ ...navigation, selected: 'tokens' }} />);
    expect(screen.getByRole('heading', { level: 2, name: 'MCP access tokens' })).toBeTruthy();
    await userEvent.setup().click(screen.getByRole('button', { name: 'Back to settings' }));
    expect(navigation.back).toHaveBeenCalled();
  });
});

describe('section summaries', () => {
  const base = { nickname: '  ', clientVersion: '1.2.3', updateVersion: null };
  it.each([
    ['loading', [], 'Loading', 'normal'],
    ['error', [], 'Could not load', 'danger'],
    ['ready', [{ id: 'a' }], '1 device', 'normal'],
  ] as const)('sessions while %s', (status, sessions, text, tone) => {
    const map = sectionSummaries(['sessions'], { ...base, security: { sessions: [...sessions], tokens: [], sessionsStatus: status, tokensStatus: 'ready' } });
    expect(map.get('sessions')?.text).toMatch(new RegExp(text, 'i'));
    expect(map.get('sessions')?.tone).toBe(tone);
  });

  it.each([
    [undefined, 'Desktop card reminders'],
    ['card', 'Desktop card reminders'],
    ['toast', 'System notification reminders'],
  ])('reminders with the style %s', (reminderStyle, text) => {
    const security = { sessions: [], tokens: [], sessionsStatus: 'ready' as const, tokensStatus: 'ready' as const };
    expect(sectionSummaries(['reminders'], { ...base, security, reminderStyle }).get('reminders')).toEqual({ text, tone: 'normal' });
  });

  it('counts only tokens that are not revoked, names a blank nickname and flags an update', () => {
    const tokens = [
      { id: 'a', name: 'a', key_prefix: 'x', scopes: [], created_at: '' },
      { id: 'b', name: 'b', key_prefix: 'y', scopes: [], created_at: '', revoked_at: '2026-01-01T00:00:00Z' },
    ];
    const map = sectionSummaries(['profile', 'tokens', 'about'], {
      ...base,
      updateVersion: '1.3.0',
      security: { sessions: [], tokens, sessionsStatus: 'ready', tokensStatus: 'ready' },
    });
    expect(map.get('profile')?.text).toBe('No display name set');
    expect(map.get('tokens')?.text).toBe('1 token');
    expect(map.get('about')).toEqual({ text: expect.stringContaining('1.3.0'), tone: 'warn' });
  });
});
