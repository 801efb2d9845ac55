import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const shell = vi.hoisted(() => ({
  sendNativeToast: vi.fn(async () => true),
  openTrustedReleaseUrl: vi.fn<(url: string) => Promise<void>>(),
}));
vi.mock('./shellBridge', () => shell);

import { browserPlatform, setPlatform } from '../ground/platform';
import { useI18nStore } from '../i18n/store';
import { UPDATE_DISMISSED_KEY, resetAppUpdateCheckForTests, type AppRelease } from './appRelease';
import { trustedReleaseHosts } from './trustedRelease';
import { AppUpdateBanner, UpdateBanner, updateNoticeMs } from './UpdateBanner';

const release: AppRelease = {
  platform: 'windows',
  version: 'v0.2.9',
  notes: 'Faster sync\nNew widget',
  published_at: '',
  download_url: `https://${trustedReleaseHosts.assetHosts[0]}/tovimar-0.2.9.run`,
};

beforeEach(() => {
  localStorage.clear();
  useI18nStore.getState().setLanguage('en-US');
  resetAppUpdateCheckForTests();
});
afterEach(() => {
  vi.useRealTimers();
  setPlatform(browserPlatform);
  shell.openTrustedReleaseUrl.mockReset();
});

describe('AppUpdateBanner', () => {
  it.each([['Close'], ['Later']])('%s dismisses the version as the server wrote it', async (button) => {
    const onClose = vi.fn();
    render(<AppUpdateBanner release={release} onClose={onClose} />);
    const card = screen.getByRole('dialog', { name: 'Update available' });
    expect(card.textContent).toContain('Version 0.2.9 is available');
    expect(card.textContent).toContain('Faster sync');
    await userEvent.click(screen.getByRole('button', { name: button }));
    expect(localStorage.getItem(UPDATE_DISMISSED_KEY)).toBe('v0.2.9');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('download shows the outcome for 4200 ms, restarted by each press, and keeps the card', async () => {
    vi.useFakeTimers();
    // The press's promise chain settles within a few microtasks; no clock time passes meanwhile.
    const settle = () =>
      act(async () => {
        for (let i = 0; i < 20; i += 1) await Promise.resolve();
      });
    shell.openTrustedReleaseUrl.mockResolvedValue(undefined);
    render(<AppUpdateBanner release={release} onClose={vi.fn()} />);
    const download = screen.getByRole('button', { name: 'Download update' });
    fireEvent.click(download);
    await settle();
    expect(shell.openTrustedReleaseUrl).toHaveBeenCalledWith(release.download_url);
    expect(screen.getByRole('status').textContent).toContain('The download link is open.');
    await act(() => vi.advanceTimersByTimeAsync(3000));
    shell.openTrustedReleaseUrl.mockRejectedValueOnce('Could not open the release in the system browser (15)');
    fireEvent.click(download);
    await settle();
    expect(screen.getByRole('status').textContent).toContain("Couldn't open the download link.");
    await act(() => vi.advanceTimersByTimeAsync(updateNoticeMs - 1));
    expect(screen.getByRole('status')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(localStorage.getItem(UPDATE_DISMISSED_KEY)).toBeNull();
  });

  it('a refused address leaves the card with the failure notice and never reaches the shell', async () => {
    render(<AppUpdateBanner release={{ ...release, download_url: 'https://evil.example/x.run' }} onClose={vi.fn()} />);
    await userEvent.click(screen.getByRole('button', { name: 'Download update' }));
    expect(screen.getByRole('status').textContent).toContain("Couldn't open the download link.");
    expect(shell.openTrustedReleaseUrl).not.toHaveBeenCalled();
  });
});

describe('UpdateBanner', () => {
  it('shows the card for a newer release once per page load, and not again after a remount', async () => {
    const fetch = vi.fn(async () => new Response(JSON.stringify({ version_name: '0.3.0', download_url: 'https://d' })));
    setPlatform({ ...browserPlatform, fetch });
    const first = render(<UpdateBanner />);
    expect((await screen.findByRole('dialog', { name: 'Update available' })).textContent).toContain('Version 0.3.0');
    await userEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    first.unmount();
    render(<UpdateBanner />);
    await act(() => Promise.resolve());
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
