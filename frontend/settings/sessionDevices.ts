// How a signed-in session is shown: its device type badge and, without one, an icon family
// read from the platform text the server reports.

export const deviceTypes = ['pc', 'web', 'android', 'cli'] as const;
export type DeviceType = (typeof deviceTypes)[number];

export interface SessionDeviceFields {
  device_name?: unknown;
  platform?: unknown;
}

const textOf = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The device type of a session from its name and platform, first match wins; none otherwise. */
export function sessionDeviceType(session: SessionDeviceFields): DeviceType | null {
  const name = textOf(session.device_name);
  const platform = textOf(session.platform).toLowerCase();
  if (/^tovimar\s+desktop(?![\p{L}\p{N}_])/iu.test(name)) return 'pc';
  if (/^tovimar\s+web(?![\p{L}\p{N}_])/iu.test(name)) return 'web';
  if (/^tovimar\s+android(?![\p{L}\p{N}_])/iu.test(name)) return 'android';
  if (/(?<![\p{L}\p{N}_])cli(?![\p{L}\p{N}_])/iu.test(name) || platform === 'cli') return 'cli';
  if (platform === 'web') return 'web';
  if (platform === 'android') return 'android';
  return null;
}

/** The device family of a platform text, for the icon when no device type is known. */
export function platformFamily(platform: unknown): 'phone' | 'desktop' | 'browser' | 'generic' {
  const text = textOf(platform).toLowerCase();
  const has = (words: string[]) => words.some((word) => text.includes(word));
  if (!text) return 'generic';
  if (has(['android', 'ios', 'iphone', 'ipad', 'mobile', 'harmony'])) return 'phone';
  if (has(['windows', 'win32', 'macos', 'darwin', 'mac', 'linux', 'desktop'])) return 'desktop';
  if (has(['web', 'browser', 'chrome', 'safari', 'firefox', 'edge'])) return 'browser';
  return 'generic';
}
