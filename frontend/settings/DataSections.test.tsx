// @vitest-environment jsdom
// The calendar sync and data import sections against the development server.
import { act, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { api } from '../data/apiClient';
import { db } from '../data/localDatabase';
import type { TestServer, TestUser } from '../data/testing/server';
import { csvFileProblem, MAX_CSV_BYTES, subscriptionLink } from './DataSections';
import { SettingsView } from './SettingsPage';
import { withSettingsServer } from './testing/settingsServer';

configure({ asyncUtilTimeout: 10000 });

/**
 * jsdom's forms and files are its own, and Node's fetch cannot read them: the page's fetch here
 * sends a form as the multipart bytes a browser would.
 */
async function multipart(form: FormData): Promise<{ body: Uint8Array<ArrayBuffer>; type: string }> {
  const boundary = `----test${Math.random().toString(16).slice(2)}`;
  const parts: Uint8Array[] = [];
  const text = (value: string) => parts.push(new TextEncoder().encode(value));
  for (const [name, value] of form.entries()) {
    if (typeof value === 'string') {
      text(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`);
      continue;
    }
    text(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"; filename="${value.name}"\r\nContent-Type: ${value.type || 'application/octet-stream'}\r\n\r\n`);
    parts.push(new Uint8Array(await value.arrayBuffer()));
    text('\r\n');
  }
  text(`--${boundary}--\r\n`);
  const body = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    body.set(part, at);
    at += part.length;
  }
  return { body, type: `multipart/form-data; boundary=${boundary}` };
}

const nodeFetch = globalThis.fetch;
globalThis.fetch = async (input, init) => {
  if (!(init?.body instanceof FormData)) return nodeFetch(input, init);
  const { body, type } = await multipart(init.body);
  const headers = new Headers(init.headers);
  headers.set('Content-Type', type);
  return nodeFetch(input, { ...init, body, headers });
};

let server: TestServer;
withSettingsServer((started) => (server = started));
afterEach(() => {
  vi.restoreAllMocks();
});

async function signIn(): Promise<TestUser> {
  const account = await server.createUser();
  act(() => api.setTokens({ accessToken: account.access_token, refreshToken: account.refresh_token, userId: account.user.id }));
  return account;
}

async function openSection(name: string) {
  render(<SettingsView />);
  // Files of any name reach the page, as a person may choose "all files" in the chooser.
  const u = userEvent.setup({ applyAccept: false });
  await u.click(within(screen.getByRole('navigation', { name: 'Settings sections' })).getByRole('button', { name }));
  await screen.findByRole('heading', { level: 2, name });
  return u;
}

const card = (title: string) => screen.getByRole('region', { name: title });
const notice = () => document.querySelector('.sticky[role=status]')?.textContent ?? '';
const origin = () => new URL(server.url).origin;

const ICS = [
  'BEGIN:VCALENDAR',
  'VERSION:2.0',
  'BEGIN:VEVENT',
  'UID:lunch-1',
  'SUMMARY:Lunch <img src=x onerror=alert(1)>',
  'DTSTART:20270105T040000Z',
  'END:VEVENT',
  'BEGIN:VEVENT',
  'SUMMARY:<b>Broken</b>',
  'DTSTART:soon',
  'END:VEVENT',
  'END:VCALENDAR',
  '',
].join('\r\n');

const CSV = [
  '"Folder Name","List Name","Title","Kind","Tags","Content","Start Date","Due Date","Priority","Status","Timezone","Is All Day","taskId"',
  '"","Work","Write report","TEXT","","","","2027-01-05T01:00:00+0000","5","0","UTC","false","1"',
  '"","Inbox","","TEXT","","","","","0","0","UTC","false","2"',
  '',
].join('\n');

async function serverTasks(account: TestUser): Promise<{ title: string }[]> {
  return (await server.call<{ entities: { tasks: { title: string }[] } }>(account, '/api/v1/sync/snapshot')).entities.tasks;
}

describe('CalDAV card', () => {
  it('shows the configured server origin with /caldav/, selects it on focus and copies it', async () => {
    await signIn();
    const u = await openSection('Calendar Sync');
    const address = within(card('CalDAV Two-Way Sync')).getByRole('textbox', { name: 'CalDAV server URL' }) as HTMLInputElement;
    expect(address.value).toBe(`${origin()}/caldav/`);
    expect(address.readOnly).toBe(true);
    await u.click(address);
    expect([address.selectionStart, address.selectionEnd]).toEqual([0, address.value.length]);
    await u.click(within(card('CalDAV Two-Way Sync')).getByRole('button', { name: 'Copy server URL' }));
    expect(await navigator.clipboard.readText()).toBe(`${origin()}/caldav/`);
    within(card('CalDAV Two-Way Sync')).getByRole('button', { name: 'Copied' });
  });

  it('tells when the clipboard refuses', async () => {
    await signIn();
    const u = await openSection('Calendar Sync');
    vi.spyOn(navigator.clipboard, 'writeText').mockRejectedValue(new Error('denied'));
    await u.click(screen.getByRole('button', { name: 'Copy server URL' }));
    await waitFor(() => expect(notice()).toBe("Couldn't copy the link. Select and copy it manually."));
    screen.getByRole('button', { name: 'Copy server URL' });
  });
});

describe('iCalendar import and export', () => {
  it('posts the chosen file and shows the counts and the warnings as text', async () => {
    const account = await signIn();
    const u = await openSection('Calendar Sync');
    const importCard = card('Import iCalendar');
    const submit = within(importCard).getByRole('button', { name: 'Import .ics' }) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
    await u.upload(within(importCard).getByLabelText('iCalendar file'), new File([ICS], 'cal.ics', { type: 'text/calendar' }));
    await u.click(submit);
    await within(importCard).findByText('1 created, 0 updated, 1 skipped');
    within(importCard).getByRole('heading', { name: 'Import warnings' });
    const warnings = within(importCard).getAllByRole('listitem').map((item) => item.textContent);
    expect(warnings).toEqual([expect.stringContaining('"<b>Broken</b>" has a DTSTART that cannot be read')]);
    expect(importCard.querySelector('b, img')).toBeNull();
    expect((await serverTasks(account)).map((task) => task.title)).toEqual(['Lunch <img src=x onerror=alert(1)>']);

    // Choosing another file clears the last result; a file without problems shows only the counts.
    const clean = ICS.replace(/BEGIN:VEVENT\r\nSUMMARY:<b>Broken[\s\S]*?END:VEVENT\r\n/, '');
    await u.upload(within(importCard).getByLabelText('iCalendar file'), new File([clean], 'again.ics'));
    expect(within(importCard).queryByText(/created/)).toBeNull();
    await u.click(submit);
    await within(importCard).findByText('0 created, 1 updated, 0 skipped');
    expect(within(importCard).queryByRole('heading', { name: 'Import warnings' })).toBeNull();
  });

  it('notifies a refused import with the server text', async () => {
    await signIn();
    const u = await openSection('Calendar Sync');
    await u.upload(screen.getByLabelText('iCalendar file'), new File(['hello'], 'notes.ics'));
    await u.click(screen.getByRole('button', { name: 'Import .ics' }));
    await waitFor(() => expect(notice()).toBe('Could not import calendar (The file is not an iCalendar file (it must start with BEGIN:VCALENDAR)).'));
  });

  it('downloads the export as tovimar.ics and notifies a failure', async () => {
    const account = await signIn();
    await server.call(account, '/api/v1/sync/push', {
      method: 'POST',
      json: { mutations: [{ client_mutation_id: 'm1', entity_type: 'task', entity_id: 't1', op: 'upsert', payload: { title: 'Exported' } }] },
    });
    const blobs: Blob[] = [];
    Object.assign(URL, { createObjectURL: (blob: Blob) => (blobs.push(blob), 'blob:test/1'), revokeObjectURL: () => undefined });
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(`${this.download} ${this.href}`);
    });
    const u = await openSection('Calendar Sync');
    await u.click(screen.getByRole('button', { name: 'Download .ics' }));
    await waitFor(() => expect(names).toEqual(['tovimar.ics blob:test/1']));
    expect(await blobs[0]?.text()).toMatch(/^BEGIN:VCALENDAR\r\n[\s\S]*SUMMARY:Exported\r\n/);

    await server.control('fault', { method: 'GET', path: '/api/v1/calendar/export.ics', status: 500, body: { detail: 'Disk full' } });
    await u.click(screen.getByRole('button', { name: 'Download .ics' }));
    await waitFor(() => expect(notice()).toBe('Could not export calendar (Disk full).'));
  });
});

describe('subscription feed', () => {
  it('generates a link shown once on the server origin, resets it and revokes it', async () => {
    await signIn();
    const u = await openSection('Calendar Sync');
    const feedCard = card('Read-only subscription feed');
    await within(feedCard).findByText('Subscription is inactive');
    expect(within(feedCard).queryByRole('button', { name: 'Revoke link' })).toBeNull();

    await u.click(within(feedCard).getByRole('button', { name: 'Generate link' }));
    const field = (await within(feedCard).findByRole('textbox', { name: 'Subscription link' })) as HTMLInputElement;
    const first = field.value;
    expect(first.startsWith(`${origin()}/api/v1/calendar/feed/`)).toBe(true);
    within(feedCard).getByText('Copy this link before leaving the panel. Anyone with the link can read your calendar.');
    within(feedCard).getByText(/^Subscription active since /);
    expect((await fetch(first)).status).toBe(200);
    await u.click(within(feedCard).getByRole('button', { name: 'Copy link' }));
    expect(await navigator.clipboard.readText()).toBe(first);
    within(feedCard).getByRole('button', { name: 'Copied' });

    await u.click(within(feedCard).getByRole('button', { name: 'Reset link' }));
    await waitFor(() => expect((within(feedCard).getByRole('textbox', { name: 'Subscription link' }) as HTMLInputElement).value).not.toBe(first));
    within(feedCard).getByRole('button', { name: 'Copy link' });
    const second = (within(feedCard).getByRole('textbox', { name: 'Subscription link' }) as HTMLInputElement).value;
    expect((await fetch(first)).status).toBe(404);

    await u.click(within(feedCard).getByRole('button', { name: 'Revoke link' }));
    await within(feedCard).findByText('Subscription is inactive');
    expect(within(feedCard).queryByRole('textbox', { name: 'Subscription link' })).toBeNull();
    expect((await fetch(second)).status).toBe(404);
    // The link was never kept anywhere but on screen.
    expect(JSON.stringify({ ...window.localStorage })).not.toContain(second.split('/').pop());
  });

  it('shows an active feed from before without a link, and forgets a link once the section closes', async () => {
    const account = await signIn();
    await server.call(account, '/api/v1/calendar/feed-token', { method: 'POST' });
    const u = await openSection('Calendar Sync');
    await screen.findByText(/^Subscription active since /);
    expect(screen.queryByRole('textbox', { name: 'Subscription link' })).toBeNull();
    await u.click(screen.getByRole('button', { name: 'Reset link' }));
    await screen.findByRole('textbox', { name: 'Subscription link' });
    await u.click(within(screen.getByRole('navigation', { name: 'Settings sections' })).getByRole('button', { name: 'Profile' }));
    await u.click(within(screen.getByRole('navigation', { name: 'Settings sections' })).getByRole('button', { name: 'Calendar Sync' }));
    await screen.findByText(/^Subscription active since /);
    expect(screen.queryByRole('textbox', { name: 'Subscription link' })).toBeNull();
  });

  it('reports a failed status with a retry that loads it', async () => {
    await signIn();
    await server.control('fault', { method: 'GET', path: '/api/v1/calendar/feed-token', status: 500 });
    const u = await openSection('Calendar Sync');
    const feedCard = card('Read-only subscription feed');
    expect((await within(feedCard).findByRole('alert')).textContent).toBe('Could not load subscription status.');
    await u.click(within(feedCard).getByRole('button', { name: 'Retry' }));
    await within(feedCard).findByText('Subscription is inactive');
  });

  it.each([
    ['a failed generate', 'POST', 500, { detail: 'No feeds today' }, 'Could not generate subscription link (No feeds today).'],
    ['a link off the server', 'POST', 201, { created_at: '2027-01-01T00:00:00Z', feed_path: '@evil.test/feed.ics' }, 'Could not generate subscription link (The request failed. Try again shortly.).'],
  ])('notifies %s and shows no link', async (_name, method, status, body, text) => {
    await signIn();
    const u = await openSection('Calendar Sync');
    await screen.findByText('Subscription is inactive');
    await server.control('fault', { method, path: '/api/v1/calendar/feed-token', status, body });
    await u.click(screen.getByRole('button', { name: 'Generate link' }));
    await waitFor(() => expect(notice()).toBe(text));
    expect(screen.queryByRole('textbox', { name: 'Subscription link' })).toBeNull();
    expect(document.body.textContent).not.toContain('evil.test');
  });

  it('notifies a failed revoke and keeps the link', async () => {
    await signIn();
    const u = await openSection('Calendar Sync');
    await u.click(await screen.findByRole('button', { name: 'Generate link' }));
    await screen.findByRole('textbox', { name: 'Subscription link' });
    await server.control('fault', { method: 'DELETE', path: '/api/v1/calendar/feed-token', status: 500, body: { detail: 'Try later' } });
    await u.click(screen.getByRole('button', { name: 'Revoke link' }));
    await waitFor(() => expect(notice()).toBe('Could not revoke subscription link (Try later).'));
    screen.getByRole('textbox', { name: 'Subscription link' });
  });

  it.each([
    ['a path of the server', '/api/v1/calendar/feed/abc.ics', 'https://planner.example/api/v1/calendar/feed/abc.ics'],
    ['a path with a query', '/feed/abc.ics?x=1', 'https://planner.example/feed/abc.ics?x=1'],
    ['another host after two slashes', '//evil.test/x', null],
    ['a user name before another host', '@evil.test/x', null],
    ['an absolute address', 'https://evil.test/x', null],
    ['a backslash that browsers read as a slash', '/\\evil.test/x', null],
    ['a relative path', 'feed/abc.ics', null],
    ['no text', 42, null],
  ])('builds the link of %s', (_name, path, link) => {
    const build = () => subscriptionLink('https://planner.example', path);
    if (link === null) expect(build).toThrow();
    else expect(build()).toBe(link);
  });
});

describe('CSV task import', () => {
  async function chooseCsv(u: ReturnType<typeof userEvent.setup>, file: File) {
    // The chooser is hidden; a person reaches it through the button.
    await u.upload(screen.getByTestId('csv-import-input') as HTMLInputElement, file);
  }

  it('imports a backup, shows the counts and brings the tasks into the local data', async () => {
    const account = await signIn();
    const u = await openSection('Data Management');
    await chooseCsv(u, new File([CSV], 'backup.CSV', { type: 'text/csv' }));
    expect((await screen.findByText('1 imported, 1 skipped.')).getAttribute('role')).toBe('status');
    expect((await serverTasks(account)).map((task) => task.title)).toEqual(['Write report']);
    await waitFor(async () => expect((await db.tasks.toArray()).map((task) => task.title)).toEqual(['Write report']));
    expect(screen.getByRole('alert').textContent).toBe('');
    expect((screen.getByTestId('csv-import-input') as HTMLInputElement).value).toBe('');
  });

  it('shows the pending-sync note when the refresh after the import fails', async () => {
    await signIn();
    await server.control('fault', { method: 'GET', path: '/api/v1/sync/snapshot', status: 500, times: 5 });
    const u = await openSection('Data Management');
    await chooseCsv(u, new File([CSV], 'backup.csv'));
    await screen.findByText('1 imported, 1 skipped.');
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Import complete. Tasks will appear after the next sync. No need to import again.'));
  });

  it.each([
    ['a .txt name', new File([CSV], 'backup.txt'), 'Choose a valid TickTick CSV backup file.'],
    ['an empty file', new File([], 'backup.csv'), 'Choose a valid TickTick CSV backup file.'],
    ['a file past 10 MiB', new File([new Uint8Array(MAX_CSV_BYTES + 1)], 'big.csv'), 'CSV files must not exceed 10 MiB or 10,000 rows.'],
  ])('refuses %s without a request', async (_name, file, text) => {
    await signIn();
    const u = await openSection('Data Management');
    const request = vi.spyOn(api, 'request');
    await chooseCsv(u, file);
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(text));
    // The frame's own loads (user, sessions, versions) may still be on their way.
    expect(request.mock.calls.filter(([path]) => path.includes('/import/'))).toEqual([]);
  });

  it.each([
    ['400', { status: 400, body: { detail: 'bad' } }, 'Choose a valid TickTick CSV backup file.'],
    ['413', { status: 413, body: { detail: 'big' } }, 'CSV files must not exceed 10 MiB or 10,000 rows.'],
    ['500', { status: 500, body: { detail: 'Database locked' } }, 'Import failed: Database locked'],
  ])('maps a server answer %s', async (_name, fault, text) => {
    await signIn();
    await server.control('fault', { method: 'POST', path: '/api/v1/import/ticktick-csv', ...fault });
    const u = await openSection('Data Management');
    await chooseCsv(u, new File([CSV], 'backup.csv'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(text));
    expect(screen.getByText('', { selector: 'p[role=status]' }).textContent).toBe('');
  });

  it('tells to check the tasks after a request time-out', async () => {
    await signIn();
    const u = await openSection('Data Management');
    // Only the import times out; the frame's own loads may run beside it.
    const request = api.request.bind(api);
    vi.spyOn(api, 'request').mockImplementation((path, options) =>
      path.includes('/import/') ? Promise.reject(new DOMException('The request timed out. Try again.', 'TimeoutError')) : request(path, options),
    );
    await chooseCsv(u, new File([CSV], 'backup.csv'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('The request timed out. Sync and check your tasks before retrying the import.'));
  });

  it('marks the button busy while the import runs', async () => {
    await signIn();
    await server.control('fault', { method: 'POST', path: '/api/v1/import/ticktick-csv', delay_ms: 300 });
    const u = await openSection('Data Management');
    await chooseCsv(u, new File([CSV], 'backup.csv'));
    const busy = await screen.findByRole('button', { name: 'Importing…' });
    expect(busy.getAttribute('aria-busy')).toBe('true');
    expect((busy as HTMLButtonElement).disabled).toBe(true);
    await screen.findByText('1 imported, 1 skipped.');
    expect(((await screen.findByRole('button', { name: 'Import TickTick (Dida365) CSV' })) as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ['backup.csv', 1, null],
    ['BACKUP.CSV', 1, null],
    ['backup.csv.txt', 1, 'invalid'],
    ['backup.csv', 0, 'invalid'],
    ['backup.csv', MAX_CSV_BYTES, null],
    ['backup.csv', MAX_CSV_BYTES + 1, 'limit'],
  ])('checks %s of %i bytes locally', (name, size, problem) => {
    expect(csvFileProblem({ name, size })).toBe(problem);
  });
});
