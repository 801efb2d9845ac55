// @vitest-environment jsdom
// The administration section (invites, users, announcements) against the development server.
process.env.TZ = 'Asia/Shanghai';

import { act, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../data/apiClient';
import { startTestServer, type TestServer, type TestUser } from '../data/testing/server';
import { useI18nStore } from '../i18n';
import { SettingsView } from './SettingsPage';

configure({ asyncUtilTimeout: 10000 });

let server: TestServer;
let admin: TestUser;

// A fresh server per test: the lists are server-wide, and users cannot be removed.
beforeEach(async () => {
  server = await startTestServer();
  act(() => useI18nStore.getState().setLanguage('en-US'));
  api.setBaseUrl(server.url);
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1280 });
  admin = await server.control<TestUser>('users', { username: 'root', is_admin: true });
  act(() => api.setTokens({ accessToken: admin.access_token, refreshToken: admin.refresh_token, userId: admin.user.id }));
});

afterEach(async () => {
  vi.restoreAllMocks();
  act(() => api.setTokens(null));
  await server.close();
});

async function openAdmin() {
  render(<SettingsView />);
  const u = userEvent.setup();
  const menu = screen.getByRole('navigation', { name: 'Settings sections' });
  await u.click(await within(menu).findByRole('button', { name: 'Admin' }));
  await screen.findByRole('heading', { level: 2, name: 'Admin' });
  return u;
}

const card = (name: string) => screen.getByRole('region', { name });
const invites = () => card('Invite codes');
const users = () => card('Users and permissions');
const announcements = () => card('System announcements / maintenance notices');
const notice = () => screen.getByRole('status').textContent;
const adminGet = <T,>(path: string) => server.call<T>(admin, `/api/v1/admin${path}`);

/** The list item of a card that contains the text. */
function row(container: HTMLElement, text: string): HTMLElement {
  const item = within(container)
    .getAllByRole('listitem')
    .find((entry) => entry.textContent?.includes(text));
  if (!item) throw new Error(`no row with ${text}`);
  return item;
}

function mockClipboard(writeText: (text: string) => Promise<void>) {
  const spy = vi.fn(writeText);
  Object.defineProperty(navigator, 'clipboard', { value: { writeText: spy }, configurable: true });
  return spy;
}

describe('the three lists', () => {
  it.each([
    ['/api/v1/admin/invites', 'Invite codes', 'No invite codes yet.'],
    ['/api/v1/admin/users', 'Users and permissions', 'root'],
    ['/api/v1/admin/announcements', 'System announcements / maintenance notices', 'No announcements yet.'],
  ])('%s: a failed load shows the error with a retry that loads it', async (path, title, ready) => {
    await server.control('fault', { method: 'GET', path, status: 503, body: { detail: 'Down for a moment' }, times: 1 });
    const u = await openAdmin();
    const alert = await within(card(title)).findByRole('alert');
    expect(alert.textContent).toMatch(/^Could not load: /);
    // The other cards load on their own.
    for (const other of [invites(), users(), announcements()].filter((entry) => entry !== card(title))) {
      await waitFor(() => expect(within(other).queryByLabelText('Loading…')).toBeNull());
      expect(within(other).queryByRole('alert')).toBeNull();
    }
    await u.click(within(card(title)).getByRole('button', { name: 'Retry' }));
    await within(card(title)).findByText(ready);
    expect(within(card(title)).queryByRole('alert')).toBeNull();
  });

  it('a non-administrator sees no administration section and the server refuses without signing out', async () => {
    const plain = await server.createUser();
    act(() => api.setTokens({ accessToken: plain.access_token, refreshToken: plain.refresh_token, userId: plain.user.id }));
    render(<SettingsView />);
    const menu = screen.getByRole('navigation', { name: 'Settings sections' });
    await within(menu).findByRole('button', { name: 'Profile' });
    expect(within(menu).queryByRole('button', { name: 'Admin' })).toBeNull();
    await expect(api.request('/api/v1/admin/users')).rejects.toMatchObject({ status: 403 });
    expect(api.getUserId()).toBe(plain.user.id);
  });
});

describe('invites', () => {
  it.each([[''], ['0'], ['2.5'], ['-1']])('refuses %j uses before anything is sent', async (uses) => {
    const u = await openAdmin();
    await within(invites()).findByText('No invite codes yet.');
    const field = within(invites()).getByRole('spinbutton', { name: 'Maximum uses' });
    await u.clear(field);
    if (uses) await u.type(field, uses);
    await u.click(within(invites()).getByRole('button', { name: 'Create invite code' }));
    expect((field as HTMLInputElement).validity.valid).toBe(false);
    expect(await adminGet('/invites')).toEqual([]);
    expect(within(invites()).getByText('No invite codes yet.')).toBeTruthy();
  });

  it('creates invites newest first, with the typed uses, the UTC expiry and the note as text', async () => {
    const u = await openAdmin();
    await within(invites()).findByText('No invite codes yet.');
    const form = within(invites());
    await u.click(form.getByRole('button', { name: 'Create invite code' }));
    await screen.findByText('Invite code created.');

    await u.clear(form.getByRole('spinbutton', { name: 'Maximum uses' }));
    await u.type(form.getByRole('spinbutton', { name: 'Maximum uses' }), '3');
    fireEvent.change(form.getByLabelText('Expires at (optional)'), { target: { value: '2030-03-04T10:30' } });
    await u.type(form.getByRole('textbox', { name: 'Note (optional)' }), '  <b>team</b>  ');
    await u.click(form.getByRole('button', { name: 'Create invite code' }));

    await waitFor(() => expect(form.getAllByRole('listitem')).toHaveLength(2));
    const [second, first] = await adminGet<Array<{ code: string; max_uses: number; expires_at: string | null; note: string | null }>>('/invites');
    expect(second).toMatchObject({ max_uses: 3, expires_at: '2030-03-04T02:30:00.000Z', note: '<b>team</b>' });
    expect(first).toMatchObject({ max_uses: 1, expires_at: null, note: null });
    const [top, bottom] = form.getAllByRole('listitem');
    expect(top!.textContent).toContain(second!.code);
    expect(within(top!).getByText('<b>team</b>')).toBeTruthy();
    expect(top!.textContent).toContain('0 / 3 used');
    expect(bottom!.textContent).toContain('Never expires');
    // The form is back at its start values.
    expect((form.getByRole('spinbutton', { name: 'Maximum uses' }) as HTMLInputElement).value).toBe('1');
    expect((form.getByRole('textbox', { name: 'Note (optional)' }) as HTMLInputElement).value).toBe('');
  });

  it('copies the code and the link on the configured server, and says when the clipboard fails', async () => {
    const invite = await server.call<{ code: string }>(admin, '/api/v1/admin/invites', { json: { max_uses: 1 } });
    const u = await openAdmin();
    const item = await waitFor(() => row(invites(), invite.code));

    const failing = mockClipboard(() => Promise.reject(new Error('denied')));
    await u.click(within(item).getByRole('button', { name: 'Copy code' }));
    expect(failing).toHaveBeenCalledWith(invite.code);
    // The clipboard answers asynchronously: the texts follow its answer.
    await waitFor(() => expect(within(invites()).getByRole('alert').textContent).toBe('Copy failed. Select and copy it manually.'));

    const writes = mockClipboard(() => Promise.resolve());
    await u.click(within(item).getByRole('button', { name: 'Copy invite link' }));
    expect(writes).toHaveBeenCalledWith(`${new URL(server.url).origin}/?invite=${encodeURIComponent(invite.code)}`);
    await waitFor(() => expect(within(item).getByRole('button', { name: 'Copied' })).toBeTruthy());
    expect(notice()).toBe('Invite link copied.');
    expect(within(invites()).queryByRole('alert')).toBeNull();

    await u.click(within(item).getByRole('button', { name: 'Copy code' }));
    expect(writes).toHaveBeenLastCalledWith(invite.code);
    await waitFor(() => expect(notice()).toBe('Copied'));
  });

  it('revokes after confirmation, then the button stays disabled; a failure shows under the row', async () => {
    const invite = await server.call<{ id: string; code: string }>(admin, '/api/v1/admin/invites', { json: { max_uses: 2 } });
    const u = await openAdmin();
    const item = await waitFor(() => row(invites(), invite.code));
    const revokeName = `Revoke invite code ${invite.code}`;

    await server.control('fault', { method: 'POST', path: `/api/v1/admin/invites/${invite.id}/revoke`, status: 409, body: { detail: 'Try later' }, times: 1 });
    await u.click(within(item).getByRole('button', { name: revokeName }));
    const panel = within(item).getByRole('group', { name: 'Confirm action' });
    expect(panel.textContent).toContain('This code can no longer be used to sign up.');
    // While the panel is open the row's revoke button is hidden.
    expect(within(item).queryByRole('button', { name: revokeName })).toBeNull();
    await u.click(within(panel).getByRole('button', { name: 'Revoke' }));
    expect((await within(item).findByRole('alert')).textContent).toBe('Could not revoke the invite code: Try later');
    expect(notice()).toBe('Could not revoke the invite code: Try later');

    await u.click(within(item).getByRole('button', { name: 'Revoke' }));
    await screen.findByText('Invite code revoked.');
    expect(within(item).queryByRole('alert')).toBeNull();
    expect(within(item).getByText('Revoked')).toBeTruthy();
    expect((within(item).getByRole('button', { name: revokeName }) as HTMLButtonElement).disabled).toBe(true);
    expect((await adminGet<Array<{ status: string }>>('/invites'))[0]!.status).toBe('revoked');
  });
});

describe('users', () => {
  type Flags = { username: string; is_admin: boolean; is_active: boolean };
  const flagsOf = async (name: string, as = admin) =>
    (await server.call<Flags[]>(as, '/api/v1/admin/users')).find((entry) => entry.username === name)!;

  it('keeps the last administrator and oneself, promotes with one flag and then lets oneself step down', async () => {
    const adaAccount = await server.control<TestUser>('users', { username: 'ada', email: 'ada@example.test' });
    const patches: unknown[] = [];
    const request = api.request.bind(api);
    vi.spyOn(api, 'request').mockImplementation((path, options) => {
      if (options?.method === 'PATCH') patches.push(options.json);
      return request(path, options);
    });
    const u = await openAdmin();
    const me = await waitFor(() => row(users(), 'root'));
    const ada = row(users(), 'ada@example.test');

    // One active administrator: both of its toggles are closed, with the reason.
    const demote = within(me).getByRole('button', { name: 'Remove admin' }) as HTMLButtonElement;
    const disableSelf = within(me).getByRole('button', { name: 'Disable account' }) as HTMLButtonElement;
    expect([demote.disabled, demote.title]).toEqual([true, 'This is the last active administrator and cannot be demoted or disabled.']);
    expect([disableSelf.disabled, disableSelf.title]).toEqual([true, 'You cannot disable your own account.']);
    expect(me.textContent).toContain('You cannot disable your own account.');
    expect(ada.textContent).toContain('ada@example.test');
    expect(ada.textContent).toContain('-');

    await u.click(within(ada).getByRole('button', { name: 'Make admin' }));
    expect(within(ada).getByRole('group', { name: 'Confirm action' }).textContent).toContain('Make this user an administrator?');
    await u.click(within(ada).getByRole('button', { name: 'Confirm' }));
    await screen.findByText('User updated.');
    expect(within(ada).getByText('Admin')).toBeTruthy();
    expect(patches).toEqual([{ is_admin: true }]);

    // Two active administrators: stepping down is allowed, disabling oneself never.
    expect((within(me).getByRole('button', { name: 'Remove admin' }) as HTMLButtonElement).disabled).toBe(false);
    expect((within(me).getByRole('button', { name: 'Disable account' }) as HTMLButtonElement).disabled).toBe(true);
    await u.click(within(me).getByRole('button', { name: 'Remove admin' }));
    await u.click(within(me).getByRole('button', { name: 'Confirm' }));
    await waitFor(() => expect(within(me).queryByText('Admin')).toBeNull());
    expect(patches).toEqual([{ is_admin: true }, { is_admin: false }]);
    expect(await flagsOf('root', adaAccount)).toMatchObject({ is_admin: false, is_active: true });
    // Ada is now the last active administrator.
    expect((within(ada).getByRole('button', { name: 'Remove admin' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('disables an account; every toggle waits while an update runs; a refusal shows under the row', async () => {
    await server.control('users', { username: 'bob' });
    await server.control('users', { username: 'cy' });
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    const request = api.request.bind(api);
    vi.spyOn(api, 'request').mockImplementation(async (path, options) => {
      if (options?.method === 'PATCH') await gate;
      return request(path, options);
    });
    const u = await openAdmin();
    const bob = await waitFor(() => row(users(), 'bob'));
    const cy = row(users(), 'cy');

    await u.click(within(bob).getByRole('button', { name: 'Disable account' }));
    expect(within(bob).getByText('Disable this account? The user will no longer be able to sign in.')).toBeTruthy();
    await u.click(within(bob).getByRole('button', { name: 'Confirm' }));
    expect(within(bob).getByRole('button', { name: 'Working…' })).toBeTruthy();
    for (const button of within(cy).getAllByRole('button')) expect((button as HTMLButtonElement).disabled).toBe(true);
    release();
    await screen.findByText('User updated.');
    expect(within(bob).getByText('Disabled')).toBeTruthy();
    expect(await flagsOf('bob')).toMatchObject({ is_active: false });
    expect((within(cy).getByRole('button', { name: 'Make admin' }) as HTMLButtonElement).disabled).toBe(false);

    const cyId = (await adminGet<Array<{ id: string; username: string }>>('/users')).find((entry) => entry.username === 'cy')!.id;
    await server.control('fault', { method: 'PATCH', path: `/api/v1/admin/users/${cyId}`, status: 409, body: { detail: 'Not now' }, times: 1 });
    await u.click(within(cy).getByRole('button', { name: 'Make admin' }));
    await u.click(within(cy).getByRole('button', { name: 'Confirm' }));
    expect((await within(cy).findByRole('alert')).textContent).toBe('Could not update the user: Not now');
    expect(notice()).toBe('Could not update the user: Not now');
    expect(within(cy).queryByText('Admin')).toBeNull();
    // Opening another panel closes the first one and clears the error shown before.
    await u.click(within(bob).getByRole('button', { name: 'Enable account' }));
    expect(within(cy).queryByRole('group')).toBeNull();
    expect(within(cy).queryByRole('alert')).toBeNull();
    expect(within(bob).getByRole('group', { name: 'Confirm action' }).textContent).toContain('Re-enable this account?');
  });
});

describe('announcements', () => {
  it('publishes only with a title and message, newest first, and shows the window', async () => {
    const u = await openAdmin();
    const form = within(announcements());
    await form.findByText('No announcements yet.');
    const publish = form.getByRole('button', { name: 'Publish announcement' }) as HTMLButtonElement;
    await u.type(form.getByRole('textbox', { name: 'Title' }), '   ');
    await u.type(form.getByRole('textbox', { name: 'Message' }), 'Body');
    expect(publish.disabled).toBe(true);

    await u.type(form.getByRole('textbox', { name: 'Title' }), ' <i>Upgrade</i> ');
    await u.selectOptions(form.getByRole('combobox', { name: 'Level' }), 'Maintenance');
    await u.click(form.getByRole('switch', { name: 'Let users dismiss it' }));
    fireEvent.change(form.getByLabelText('Ends at (optional)'), { target: { value: '2030-05-01T08:00' } });
    await u.click(publish);
    await screen.findByText('Announcement published.');

    const [stored] = await adminGet<Array<Record<string, unknown>>>('/announcements');
    expect(stored).toMatchObject({
      title: '<i>Upgrade</i>',
      message: 'Body',
      level: 'maintenance',
      starts_at: null,
      ends_at: '2030-05-01T00:00:00.000Z',
      is_active: true,
      dismissible: false,
    });
    const item = row(announcements(), '<i>Upgrade</i>');
    expect(within(item).getByText('Maintenance')).toBeTruthy();
    expect(item.textContent).toMatch(/… to .*2030/);
    expect((form.getByRole('textbox', { name: 'Title' }) as HTMLInputElement).value).toBe('');
    expect((form.getByRole('switch', { name: 'Let users dismiss it' }) as HTMLInputElement).checked).toBe(true);

    await u.type(form.getByRole('textbox', { name: 'Title' }), 'Always');
    await u.type(form.getByRole('textbox', { name: 'Message' }), 'Here');
    await u.click(publish);
    await waitFor(() => expect(form.getAllByRole('listitem')[0]!.textContent).toContain('Always on'));
    expect(form.getAllByRole('listitem')[0]!.textContent).toContain('Info');
  });

  it('refuses a window that ends before it starts with the server text', async () => {
    const u = await openAdmin();
    const form = within(announcements());
    await form.findByText('No announcements yet.');
    await u.type(form.getByRole('textbox', { name: 'Title' }), 'Backwards');
    await u.type(form.getByRole('textbox', { name: 'Message' }), 'Window');
    fireEvent.change(form.getByLabelText('Starts at (optional)'), { target: { value: '2030-05-02T08:00' } });
    fireEvent.change(form.getByLabelText('Ends at (optional)'), { target: { value: '2030-05-01T08:00' } });
    await u.click(form.getByRole('button', { name: 'Publish announcement' }));
    await waitFor(() => expect(notice()).toBe('Could not publish the announcement: ends_at must not be before starts_at'));
    expect(await adminGet('/announcements')).toEqual([]);
    expect((form.getByRole('textbox', { name: 'Title' }) as HTMLInputElement).value).toBe('Backwards');
  });

  it('switches an announcement off when the server answers, without a notice, and deletes it', async () => {
    const created = await server.call<{ id: string }>(admin, '/api/v1/admin/announcements', {
      json: { title: 'Heads up', message: 'Soon', level: 'warning', starts_at: '2030-01-01T00:00:00Z', ends_at: null, is_active: true, dismissible: true },
    });
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    const request = api.request.bind(api);
    vi.spyOn(api, 'request').mockImplementation(async (path, options) => {
      if (options?.method === 'PATCH') await gate;
      return request(path, options);
    });
    const u = await openAdmin();
    const item = await waitFor(() => row(announcements(), 'Heads up'));
    expect(item.textContent).toMatch(/2030.* to …/);
    const active = within(item).getByRole('switch', { name: 'Active' }) as HTMLInputElement;
    expect(active.checked).toBe(true);
    await u.click(active);
    // Until the server answers the switch keeps its value and is closed.
    expect([active.checked, active.disabled]).toEqual([true, true]);
    release();
    await waitFor(() => expect(active.checked).toBe(false));
    expect(active.disabled).toBe(false);
    expect(notice()).toBe('');
    expect((await adminGet<Array<{ is_active: boolean }>>('/announcements'))[0]!.is_active).toBe(false);

    await server.control('fault', { method: 'PATCH', path: `/api/v1/admin/announcements/${created.id}`, status: 500, body: { detail: 'x' }, times: 1 });
    await u.click(active);
    expect((await within(item).findByRole('alert')).textContent).toMatch(/^Could not update the announcement: /);
    expect(active.checked).toBe(false);

    await u.click(within(item).getByRole('button', { name: 'Delete announcement: Heads up' }));
    expect(within(item).queryByRole('alert')).toBeNull();
    await u.click(within(item).getByRole('button', { name: 'Delete' }));
    await screen.findByText('Announcement deleted.');
    await within(announcements()).findByText('No announcements yet.');
    expect(await adminGet('/announcements')).toEqual([]);
  });
});
