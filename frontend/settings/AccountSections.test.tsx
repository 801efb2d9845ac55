// @vitest-environment jsdom
// The account sections (profile and sign-out, devices, access tokens) against the development server.
import { act, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { api } from '../data/apiClient';
import type { TestServer, TestUser } from '../data/testing/server';
import { SettingsView } from './SettingsPage';
import { withSettingsServer } from './testing/settingsServer';

configure({ asyncUtilTimeout: 10000 });

let server: TestServer;
withSettingsServer((started) => (server = started));

async function signIn(): Promise<TestUser> {
  const account = await server.createUser();
  act(() => api.setTokens({ accessToken: account.access_token, refreshToken: account.refresh_token, userId: account.user.id }));
  return account;
}

async function openSection(name: string) {
  render(<SettingsView />);
  const u = userEvent.setup();
  await u.click(within(screen.getByRole('navigation', { name: 'Settings sections' })).getByRole('button', { name }));
  await screen.findByRole('heading', { level: 2, name });
  return u;
}

async function bearer(token: string, path = '/api/v1/sync/pull?since_seq=0'): Promise<number> {
  return (await fetch(`${server.url}${path}`, { headers: { authorization: `Bearer ${token}` } })).status;
}

describe('access tokens', () => {
  it('shows a new token once, lists it masked, and revokes it', async () => {
    await signIn();
    const u = await openSection('MCP access tokens');
    await screen.findByText('No access tokens yet');
    const name = screen.getByRole('textbox', { name: 'Token name' });
    await u.clear(name);
    expect((screen.getByRole('button', { name: 'Generate token' }) as HTMLButtonElement).disabled).toBe(true);
    await u.type(name, '  <b>agent</b>  ');
    await u.click(screen.getByRole('button', { name: 'Generate token' }));

    const panel = await screen.findByRole('region', { name: 'New token' });
    const secret = within(panel).getByText(/^tvm_/).textContent!;
    expect(await bearer(secret)).toBe(200);
    expect(screen.getByRole('status').textContent).not.toContain(secret);
    // The name is shown as text, trimmed.
    expect(screen.getByText('<b>agent</b>')).toBeTruthy();

    await u.click(within(panel).getByRole('button', { name: "I've saved it" }));
    expect(screen.queryByRole('region', { name: 'New token' })).toBeNull();
    expect(document.body.textContent).not.toContain(secret);
    expect(document.body.textContent).toMatch(/tvm_[0-9a-f]{8}_…/);

    await u.click(screen.getByRole('button', { name: 'Revoke token <b>agent</b>' }));
    await u.click(within(screen.getByRole('group', { name: 'Confirm action' })).getByRole('button', { name: 'Confirm revocation' }));
    await screen.findByText('No access tokens yet');
    expect(await bearer(secret)).toBe(401);
  });

  it('reports a failed list with a retry that loads it', async () => {
    await signIn();
    await server.control('fault', { method: 'GET', path: '/api/v1/auth/pats', status: 500, times: 1 });
    const u = await openSection('MCP access tokens');
    expect((await screen.findByRole('alert')).textContent).toBe('Some sign-in security information could not be loaded.');
    await u.click(screen.getByRole('button', { name: 'Retry' }));
    await screen.findByText('No access tokens yet');
  });
});

describe('signed-in devices', () => {
  it('revokes the other sessions and keeps this one', async () => {
    const account = await signIn();
    const other = await server.signIn(account);
    const u = await openSection('Signed-in devices');
    await screen.findByText('Current device');
    await u.click(screen.getByRole('button', { name: 'Revoke other sessions' }));
    await u.click(screen.getByRole('button', { name: 'Revoke sessions' }));
    await screen.findByText('Other sessions revoked (1).');
    expect(await bearer(other.access_token)).toBe(401);
    expect(await bearer(account.access_token)).toBe(200);
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Revoke other sessions' })).toBeNull());
  });

  it('removing this device signs it out', async () => {
    const account = await signIn();
    const u = await openSection('Signed-in devices');
    await screen.findByText('Current device');
    await u.click(screen.getByRole('button', { name: 'Remove' }));
    expect(screen.getByText('Removing the current device will sign you out')).toBeTruthy();
    await u.click(screen.getByRole('button', { name: 'Confirm removal' }));
    await waitFor(() => expect(api.getUserId()).toBeUndefined());
    expect(await bearer(account.access_token)).toBe(401);
  });
});

describe('profile', () => {
  it('saves a trimmed nickname and stores a blank one as none', async () => {
    const account = await signIn();
    const u = await openSection('Profile');
    const nickname = screen.getByRole('textbox', { name: 'Display name' });
    await u.type(nickname, '  Ada  ');
    await u.click(screen.getByRole('button', { name: 'Save profile' }));
    await screen.findByText('Profile saved.');
    expect((await server.call(account, '/api/v1/me')).nickname).toBe('Ada');

    await u.clear(nickname);
    await u.type(nickname, '   ');
    await u.click(screen.getByRole('button', { name: 'Save profile' }));
    await waitFor(async () => expect((await server.call(account, '/api/v1/me')).nickname).toBeNull());
  });

  it('signs out without pending changes straight from the local-data choice, keeping the cache', async () => {
    const account = await signIn();
    const u = await openSection('Profile');
    await u.click(screen.getByRole('button', { name: 'Sign out' }));
    const dialog = await screen.findByRole('dialog', { name: 'Sign out' });
    expect(dialog.textContent).toContain("Choose what to do with this device's local data.");
    await u.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();

    await u.click(screen.getByRole('button', { name: 'Sign out' }));
    await u.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Sign out and keep local data' }));
    await waitFor(() => expect(api.getUserId()).toBeUndefined());
    expect(window.localStorage.getItem('tovimar-cache-owner-user-id')).toBe(account.user.id);
  });
});
