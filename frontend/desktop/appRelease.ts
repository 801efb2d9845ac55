// The planner server's latest desktop release: version order, the record's normalisation,
// the request, the user's dismissal and the once-per-page check behind the update card.

import { api, ApiError } from '../data/apiClient';
import { platform } from '../ground/platform';
import { translate } from '../i18n';
import { sendNativeToast } from './shellBridge';

export const clientVersion = '0.2.8';
/** The platform the planner server is asked about (the server's release records name Windows). */
export const updatePlatform = 'windows';
export const UPDATE_DISMISSED_KEY = 'tovimar-update-dismissed';
export const latestReleaseTimeoutMs = 8000;

export interface AppRelease {
  platform: string;
  version: string;
  notes: string;
  published_at: string;
  download_url: string;
  sha256?: string;
  force?: boolean;
}

function versionParts(text: string): number[] {
  const core = text.trim().replace(/^[vV]/, '').split(/[-+]/, 1)[0] ?? '';
  return core.split('.').map((part) => {
    const digits = /^\d+/.exec(part);
    return digits ? Number(digits[0]) : 0;
  });
}

/** −1, 0 or 1: numeric parts only, so "1.2" equals "1.2.0" and "0.2.8-beta" equals "0.2.8". */
export function compareVersions(a: string, b: string): number {
  const pa = versionParts(a);
  const pb = versionParts(b);
  const count = Math.max(pa.length, pb.length, 3);
  for (let i = 0; i < count; i += 1) {
    const x = pa[i] ?? 0;
    const y = pb[i] ?? 0;
    if (x !== y) return x < y ? -1 : 1;
  }
  return 0;
}

/** Strips one leading "v" or "V". */
export function withoutV(version: string): string {
  return version.replace(/^[vV]/, '');
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The server's release record as an `AppRelease`, or nothing when it is unusable. */
export function normalizeAppRelease(json: unknown, platformName: string): AppRelease | null {
  if (!isRecord(json)) return null;
  const version =
    typeof json.version_name === 'string' && json.version_name !== '' ? json.version_name : json.version;
  if (typeof version !== 'string' || version === '') return null;
  if (typeof json.download_url !== 'string') return null;
  const notes = typeof json.changelog === 'string' ? json.changelog : json.notes;
  const published = typeof json.created_at === 'string' ? json.created_at : json.published_at;
  const force = typeof json.is_mandatory === 'boolean' ? json.is_mandatory : json.force;
  const release: AppRelease = {
    platform: typeof json.platform === 'string' ? json.platform : platformName,
    version,
    notes: typeof notes === 'string' ? notes : '',
    published_at: typeof published === 'string' ? published : '',
    download_url: json.download_url,
  };
  if (typeof json.sha256 === 'string') release.sha256 = json.sha256;
  if (typeof force === 'boolean') release.force = force;
  return release;
}

/**
 * The latest release the server knows for the platform, for a check the user asked for: nothing
 * when the server has no usable record (404, or a 2xx answer without one); a failure to ask
 * (network, time-out, any other status) throws, so it is not mistaken for "up to date". A
 * status error is an `ApiError` carrying the answer's body; a time-out throws the time-out text.
 */
export async function requestLatestAppRelease(baseUrl: string, platformName: string): Promise<AppRelease | null> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), latestReleaseTimeoutMs);
  try {
    const address = `${baseUrl.replace(/\/+$/, '')}/api/v1/releases/latest?platform=${encodeURIComponent(platformName)}`;
    const response = await platform().fetch(address, {
      cache: 'no-store',
      headers: { Accept: 'application/json' },
      signal: controller.signal,
    });
    if (response.status === 404) return null;
    const text = await response.text();
    if (response.status < 200 || response.status > 299) throw new ApiError(response.status, parseBody(text));
    return normalizeAppRelease(parseBody(text), platformName);
  } catch (error) {
    if (controller.signal.aborted) throw new Error(translate('error.timeout'), { cause: error });
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

function parseBody(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

/** The latest release the server knows for the platform; nothing on any failure. */
export async function fetchLatestAppRelease(baseUrl: string, platformName: string): Promise<AppRelease | null> {
  return requestLatestAppRelease(baseUrl, platformName).catch(() => null);
}

/** Whether the user dismissed exactly this version text. */
export function isUpdateDismissed(version: string): boolean {
  try {
    return platform().localStorage()?.getItem(UPDATE_DISMISSED_KEY) === version;
  } catch {
    return false;
  }
}

/** Remembers the dismissed version text. */
export function dismissUpdate(version: string): void {
  try {
    platform().localStorage()?.setItem(UPDATE_DISMISSED_KEY, version);
  } catch {
    // storage unavailable: the card shows again next time
  }
}

/** The first 120 UTF-16 units, without a high surrogate cut from its pair. */
export function notificationBody(notes: string): string {
  if (!notes) return translate('app.update.downloadNote');
  const cut = notes.slice(0, 120);
  return /[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut;
}

let checkedThisPage = false;

/**
 * Asks the server once per page load; calls `show` with a newer, undismissed release and
 * sends the native notification.
 */
export async function checkAppUpdateOnce(show: (release: AppRelease) => void): Promise<void> {
  const platformName = updatePlatform;
  if (!platformName || checkedThisPage) return;
  checkedThisPage = true;
  const release = await fetchLatestAppRelease(api.getConfiguredBaseUrl(), platformName);
  if (!release || compareVersions(release.version, clientVersion) <= 0 || isUpdateDismissed(release.version)) return;
  show(release);
  void sendNativeToast(
    translate('app.update.released', { version: withoutV(release.version) }),
    notificationBody(release.notes),
  );
}

/** Tests: a new page load. */
export function resetAppUpdateCheckForTests(): void {
  checkedThisPage = false;
}
