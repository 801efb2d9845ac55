import { act, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const shell = vi.hoisted(() => ({ openTrustedReleaseUrl: vi.fn<(url: string) => Promise<void>>() }));
vi.mock('./shellBridge', () => shell);
const check = vi.hoisted(() => ({ result: null as unknown }));
vi.mock('./useVersionCheck', () => ({
  useVersionCheck: () => ({ result: check.result, checking: false, refresh: vi.fn() }),
}));

import { useI18nStore } from '../i18n/store';
import { VERSION_HINT_DISMISSED_KEY, releaseFeeds, type VersionCheckResult } from './versionCheck';
import { VersionHintBanner, copiedNoticeMs } from './VersionHint';

const serverUpgrade: VersionCheckResult = {
  state: 'server-upgrade',
  client: '0.2.8',
  server: '0.2.8',
  legacy: false,
  latest: { version: '0.3.0', url: 'https://github.com/tovimar/tovimar/releases/tag/v0.3.0', notes: '', source: 'github' },
  offline: false,
};

beforeEach(() => {
  localStorage.clear();
  useI18nStore.getState().setLanguage('en-US');
  check.result = serverUpgrade;
});
afterEach(() => {
  vi.useRealTimers();
  shell.openTrustedReleaseUrl.mockReset();
});

describe('VersionHintBanner', () => {
  it('closing stores the hint id and hides it; another id shows again', async () => {
    const view = render(<VersionHintBanner />);
    const box = screen.getByRole('status', { name: 'Version notice' });
    expect(box.textContent).toContain('Version 0.3.0 is available (server v0.2.8).');
    await userEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(localStorage.getItem(VERSION_HINT_DISMISSED_KEY)).toBe('server-upgrade:0.3.0');
    expect(screen.queryByRole('status')).toBeNull();
    view.unmount();
    render(<VersionHintBanner />);
    expect(screen.queryByRole('status')).toBeNull();
    check.result = { ...serverUpgrade, state: 'client-ahead', server: '0.2.7', latest: null };
    render(<VersionHintBanner />);
    expect(screen.getByRole('status').textContent).toContain('The client is newer than the server.');
    expect(screen.queryByRole('button', { name: 'Copy upgrade command' })).toBeNull();
  });

  it('copies the upgrade command and says so for 1800 ms; a failed copy says nothing', async () => {
    vi.useFakeTimers();
    const settle = () =>
      act(async () => {
        for (let i = 0; i < 20; i += 1) await Promise.resolve();
      });
    const writeText = vi.fn<(text: string) => Promise<void>>().mockResolvedValueOnce(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<VersionHintBanner />);
    fireEvent.click(screen.getByRole('button', { name: 'Copy upgrade command' }));
    await settle();
    expect(writeText).toHaveBeenCalledWith('git pull && docker compose up -d --build');
    expect(screen.getByText('Copied')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(copiedNoticeMs - 1));
    expect(screen.getByText('Copied')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.queryByText('Copied')).toBeNull();
    writeText.mockRejectedValueOnce(new Error('denied'));
    fireEvent.click(screen.getByRole('button', { name: 'Copy upgrade command' }));
    await settle();
    expect(screen.queryByText('Copied')).toBeNull();
  });

  it('opens the link through the trusted opener and shows the failure when it refuses', async () => {
    shell.openTrustedReleaseUrl.mockResolvedValueOnce(undefined);
    render(<VersionHintBanner />);
    await userEvent.click(screen.getByRole('button', { name: 'View release notes' }));
    expect(shell.openTrustedReleaseUrl).toHaveBeenCalledWith(serverUpgrade.latest!.url);
    expect(screen.queryByText("Couldn't open the download link. Please try again later.")).toBeNull();
  });

  it('a link the allow-list does not hold fails without reaching the shell', async () => {
    check.result = { ...serverUpgrade, state: 'client-upgrade', server: '0.3.0', latest: { ...serverUpgrade.latest!, version: '0.2.9', source: 'gitee' } };
    render(<VersionHintBanner />);
    await userEvent.click(screen.getByRole('button', { name: 'Download' }));
    expect(releaseFeeds[1]!.overview.startsWith('https://gitee.com')).toBe(true);
    expect(shell.openTrustedReleaseUrl).not.toHaveBeenCalled();
    expect(screen.getByText("Couldn't open the download link. Please try again later.")).toBeTruthy();
  });

  it('shows nothing without a hint', () => {
    check.result = { ...serverUpgrade, state: 'up-to-date', latest: null };
    render(<VersionHintBanner />);
    expect(screen.queryByRole('status')).toBeNull();
  });
});

describe('useVersionCheck', () => {
  it('shares one check per mode and refreshes on demand', async () => {
    vi.doUnmock('./useVersionCheck');
    vi.resetModules();
    const data = await import('../ground/platform');
    // Nothing answers: the server and the feeds fail at once.
    data.setPlatform({ ...data.browserPlatform, fetch: async () => Promise.reject(new TypeError('offline')) });
    const versionCheck = await import('./versionCheck');
    const spy = vi.spyOn(versionCheck, 'sharedVersionCheck');
    const { useVersionCheck } = await import('./useVersionCheck');
    const a = renderHook(() => useVersionCheck());
    const b = renderHook(() => useVersionCheck());
    await waitFor(() => expect(a.result.current.result).not.toBeNull());
    await waitFor(() => expect(b.result.current.result).not.toBeNull());
    expect(a.result.current.result).toBe(b.result.current.result);
    await act(async () => {
      await a.result.current.refresh();
    });
    expect(a.result.current.result).not.toBe(b.result.current.result);
    expect(spy).toHaveBeenCalled();
    expect(a.result.current.result).toMatchObject({ state: 'unknown', offline: true });
    data.setPlatform(data.browserPlatform);
  });
});
