// Release addresses the user may open in the system browser: the build's allow-list
// (config/release-hosts.json, which the shell embeds too), the page's check and the opener.
// The shell checks the address again and opens nothing that fails its own check.

import releaseConfig from '../../config/release-hosts.json';
import { translate } from '../i18n';
import { openTrustedReleaseUrl } from './shellBridge';
import type { AppRelease } from './appRelease';

export interface TrustedReleaseHosts {
  assetHosts: string[];
  codeHost: string;
  releasesPath: string;
}

export const trustedReleaseHosts: TrustedReleaseHosts = releaseConfig.trustedReleaseHosts;

// The web platform's white space, C0 controls and DEL, the backslash and "#".
function hasRefusedCharacter(text: string): boolean {
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c <= 0x20 || c === 0x7f || c === 0x5c || c === 0x23) return true;
  }
  return false;
}

/** The parsed address when it is on the allow-list; nothing otherwise. */
export function parseTrustedReleaseUrl(text: string, hosts: TrustedReleaseHosts = trustedReleaseHosts): URL | null {
  if (!/^https:\/\//i.test(text)) return null;
  const authority = (/^[^/?#]*/.exec(text.slice('https://'.length))?.[0] ?? '').toLowerCase();
  if (!authority) return null;
  if (hasRefusedCharacter(text)) return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  // An authority that is not the bare host (or the host with the default port) carries a user
  // name, a password or another port.
  if (authority !== url.hostname && authority !== `${url.hostname}:443`) return null;
  if (url.port !== '' || url.hash !== '') return null;
  const codeHost = url.hostname === hosts.codeHost;
  // href keeps an empty query's "?", which `search` does not show.
  if (codeHost && url.href.includes('?')) return null;
  if (/%2f|%5c/i.test(url.pathname)) return null;
  if (hosts.assetHosts.includes(url.hostname)) return url;
  if (!codeHost) return null;
  const path = url.pathname.toLowerCase();
  return path === hosts.releasesPath || path.startsWith(`${hosts.releasesPath}/`) ? url : null;
}

/** Asks the shell to open a trusted address; true when it accepted. Never throws. */
export async function openTrustedRelease(text: string): Promise<boolean> {
  const url = parseTrustedReleaseUrl(text);
  if (!url) return false;
  try {
    await openTrustedReleaseUrl(url.href);
    return true;
  } catch {
    return false;
  }
}

/** Opens a release's download address; the outcome with its message. */
export async function openReleaseDownload(release: AppRelease): Promise<{ ok: boolean; message: string }> {
  const ok = await openTrustedRelease(release.download_url);
  return { ok, message: translate(ok ? 'settings.updater.linkOpened' : 'settings.updater.linkFailed') };
}
