// @vitest-environment jsdom
// The device sections through the shell's commands (a fake shell answers them), and the about
// section's check against the development planner server.
import { act, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../data/apiClient';
import { startTestServer, type TestServer } from '../data/testing/server';
import { installFakeShell, removeFakeShell, type FakeShell } from '../desktop/testing/fakeShell';
import { setReminderWarning } from '../desktop/reminderWarning';
import { trustedReleaseHosts } from '../desktop/trustedRelease';
import { resetVersionCheckForTests } from '../desktop/versionCheck';
import { useI18nStore } from '../i18n';
import { AboutSection, LocalSection, RemindersSection } from './DeviceSections';

configure({ asyncUtilTimeout: 5000 });

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  act(() => useI18nStore.getState().setLanguage('en-US'));
});

describe('local section', () => {
  it('starts from the shell, toggles the widget and keeps launch at login unchanged when the shell refuses', async () => {
    shell.answer('get_desktop_widget', () => ({ visible: true, opacity: 0.5 }));
    shell.answer('get_launch_at_login', () => false);
    shell.answer('toggle_desktop_widget', () => false);
    shell.answer('set_launch_at_login', () => {
      throw new Error('autostart folder is read-only');
    });
    const notify = vi.fn();
    render(<LocalSection notify={notify} />);
    const widget = screen.getByRole('switch', { name: 'Desktop widget' }) as HTMLInputElement;
    await waitFor(() => expect(widget.checked).toBe(true));
    expect(screen.getByText('50%')).toBeTruthy();

    const u = userEvent.setup();
    await u.click(widget);
    await waitFor(() => expect(widget.checked).toBe(false));

    const launch = screen.getByRole('switch', { name: /^Launch when signing in/ }) as HTMLInputElement;
    await u.click(launch);
    await waitFor(() => expect(notify).toHaveBeenCalledWith('autostart folder is read-only'));
    expect(launch.checked).toBe(false);
  });
});

describe('reminders section', () => {
  it('shows the card warning while it is set, as text', async () => {
    render(<RemindersSection notify={vi.fn()} />);
    expect(screen.queryByRole('alert')).toBeNull();
    act(() => setReminderWarning('<i>no compositor</i>'));
    expect(screen.getByRole('alert').textContent).toContain('<i>no compositor</i>');
    act(() => setReminderWarning(null));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('about section against the development server', () => {
  let server: TestServer;
  beforeAll(async () => {
    server = await startTestServer();
  });
  afterAll(() => server.close());
  beforeEach(async () => {
    await server.control('reset');
    resetVersionCheckForTests();
    api.setBaseUrl(server.url);
  });

  const releaseFault = (body: unknown, status = 200) => server.control('fault', { path: '/api/v1/releases/latest', status, body, times: 1 });
  const renderAbout = () => {
    const notify = vi.fn();
    const onUpdateFound = vi.fn();
    render(<AboutSection notify={notify} onUpdateFound={onUpdateFound} />);
    return { notify, onUpdateFound };
  };
  const check = async () => {
    const u = userEvent.setup();
    await u.click(screen.getByRole('button', { name: 'Check for updates' }));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Check for updates' })).toHaveProperty('disabled', false));
    return u;
  };

  it.each([
    ['no release on the server (404)', async () => undefined],
    ['the same version', () => releaseFault({ version: '0.2.8', download_url: `https://${trustedReleaseHosts.assetHosts[0]}/t.run` })],
    ['a record without a download address', () => releaseFault({ version: '9.0.0' })],
  ])('reports "up to date" for %s', async (_, arrange) => {
    await arrange();
    const { onUpdateFound } = renderAbout();
    await check();
    expect(screen.getByText('Version 0.2.8 is up to date')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(onUpdateFound).toHaveBeenLastCalledWith(null);
  });

  it.each([
    ['a server error', () => releaseFault({ detail: 'releases.json is not valid JSON' }, 500), 'Could not check for updates: releases.json is not valid JSON'],
    ['an unavailable service', () => releaseFault({ detail: 'down' }, 503), /^Could not check for updates: The service is temporarily unavailable\. Try again shortly\. \(503\)$/],
    ['an unreachable server', async () => api.setBaseUrl('http://127.0.0.1:9'), /^Could not check for updates: \S/],
  ])('tells "could not check" apart for %s', async (_, arrange, text) => {
    await arrange();
    const { notify, onUpdateFound } = renderAbout();
    await check();
    expect(screen.getByRole('alert').textContent).toMatch(text);
    expect(notify).toHaveBeenCalledWith(screen.getByRole('alert').textContent);
    expect(screen.queryByText(/is up to date/)).toBeNull();
    expect(onUpdateFound).not.toHaveBeenCalled();
  });

  it('offers a newer release with its notes as text, opens its download and puts it off with Later', async () => {
    const shell = installFakeShell();
    shell.answer('open_trusted_release_url', () => null);
    const download = `https://${trustedReleaseHosts.assetHosts[0]}/tovimar-0.2.9.run`;
    await releaseFault({ version_name: 'v0.2.9', download_url: download, changelog: 'Faster sync\n<b>Fixes</b>' });
    const { notify, onUpdateFound } = renderAbout();
    const u = await check();
    const panel = screen.getByRole('region', { name: 'Version 0.2.9 is available' });
    expect(within(panel).getByText(/Faster sync/).textContent).toBe('Faster sync\n<b>Fixes</b>');
    expect(onUpdateFound).toHaveBeenLastCalledWith('0.2.9');
    expect(notify).toHaveBeenCalledWith('Version 0.2.9 is available');
    expect(screen.queryByText(/is up to date/)).toBeNull();

    await u.click(within(panel).getByRole('button', { name: 'Download update' }));
    await waitFor(() => expect(notify).toHaveBeenLastCalledWith(expect.stringMatching(/^The download link is open/)));
    expect(shell.commands('open_trusted_release_url')).toEqual([{ url: download }]);

    await u.click(within(panel).getByRole('button', { name: 'Later' }));
    expect(screen.queryByRole('region', { name: /is available/ })).toBeNull();
    expect(onUpdateFound).toHaveBeenLastCalledWith(null);
    removeFakeShell();
  });

  it('names the server version and notes a client ahead of its server', async () => {
    await server.control('fault', { path: '/api/v1/healthz', status: 200, body: { status: 'ok', version: 'v0.2.5' }, times: 0 });
    renderAbout();
    expect(await screen.findByText('Server v0.2.5')).toBeTruthy();
    expect(screen.getByText('The client is newer than the server. Upgrade the server to use all features.')).toBeTruthy();
  });
});
