import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';

const shell = vi.hoisted(() => ({ openTrustedReleaseUrl: vi.fn<(url: string) => Promise<void>>() }));
vi.mock('./shellBridge', () => shell);

import { useI18nStore } from '../i18n/store';
import type { AppRelease } from './appRelease';
import { openReleaseDownload, openTrustedRelease, parseTrustedReleaseUrl, trustedReleaseHosts } from './trustedRelease';

interface AddressCase {
  url: string;
  trusted: boolean;
  href?: string;
  frontend?: boolean;
}

const table = JSON.parse(
  readFileSync(resolve(import.meta.dirname, '../../tests/cases/trusted-release-urls.json'), 'utf8'),
) as { cases: AddressCase[] };

function fill(text: string): string {
  const h = trustedReleaseHosts;
  return text
    .replaceAll('{code}', h.codeHost)
    .replaceAll('{CODE}', h.codeHost.toUpperCase())
    .replaceAll('{asset0}', h.assetHosts[0]!)
    .replaceAll('{asset1}', h.assetHosts[1]!)
    .replaceAll('{releases}', h.releasesPath)
    .replaceAll('{RELEASES}', h.releasesPath.toUpperCase());
}

const release = (download_url: string): AppRelease => ({
  platform: 'windows',
  version: '0.3.0',
  notes: '',
  published_at: '',
  download_url,
});

afterEach(() => {
  shell.openTrustedReleaseUrl.mockReset();
});

describe('parseTrustedReleaseUrl', () => {
  it.each(table.cases.map((c) => [JSON.stringify(c.url), c] as const))('%s', (_, c) => {
    const parsed = parseTrustedReleaseUrl(fill(c.url));
    const trusted = c.frontend ?? c.trusted;
    expect(parsed !== null).toBe(trusted);
    if (trusted && c.trusted) expect(parsed!.href).toBe(fill(c.href!));
  });
});

describe('openTrustedRelease', () => {
  const page = `https://${trustedReleaseHosts.codeHost.toUpperCase()}:443${trustedReleaseHosts.releasesPath}/tag/./v1`;

  it('hands the shell the parsed address and answers whether it accepted', async () => {
    shell.openTrustedReleaseUrl.mockResolvedValueOnce(undefined);
    await expect(openTrustedRelease(page)).resolves.toBe(true);
    expect(shell.openTrustedReleaseUrl).toHaveBeenCalledWith(
      `https://${trustedReleaseHosts.codeHost}${trustedReleaseHosts.releasesPath}/tag/v1`,
    );
    shell.openTrustedReleaseUrl.mockRejectedValueOnce('Untrusted release URL');
    await expect(openTrustedRelease(page)).resolves.toBe(false);
  });

  it('never asks the shell about an untrusted address', async () => {
    await expect(openTrustedRelease('https://evil.example/x')).resolves.toBe(false);
    expect(shell.openTrustedReleaseUrl).not.toHaveBeenCalled();
  });

  it('openReleaseDownload reports the outcome in the current language', async () => {
    useI18nStore.getState().setLanguage('en-US');
    shell.openTrustedReleaseUrl.mockResolvedValueOnce(undefined);
    await expect(openReleaseDownload(release(`https://${trustedReleaseHosts.assetHosts[0]}/a.run`))).resolves.toEqual({
      ok: true,
      message: 'The download link is open. Run the installer once it finishes downloading.',
    });
    useI18nStore.getState().setLanguage('zh-CN');
    await expect(openReleaseDownload(release('http://elsewhere.example/a.run'))).resolves.toEqual({
      ok: false,
      message: '无法打开下载链接，请稍后重试',
    });
    useI18nStore.getState().setLanguage('en-US');
  });
});
