import { describe, expect, it } from 'vitest';
import { platformFamily, sessionDeviceType } from './sessionDevices';

describe('sessionDeviceType', () => {
  it.each([
    ['Tovimar Desktop', 'desktop', 'pc'],
    ['  tovimar desktop 0.2.8 ', null, 'pc'],
    ['Tovimar Desktopper', 'linux', null],
    ['Tovimar Web', 'desktop', 'web'],
    ['TOVIMAR ANDROID', null, 'android'],
    ['planner cli', 'linux', 'cli'],
    ['Client', 'cli', 'cli'],
    ['Clipboard sync', 'linux', null],
    ['My laptop', 'web', 'web'],
    ['Phone', 'Android', 'android'],
    ['Tovimar Desktop', 'android', 'pc'],
    ['', '', null],
    [null, undefined, null],
    [42, ['web'], null],
  ])('name %j on platform %j is %j', (device_name, platform, type) => {
    expect(sessionDeviceType({ device_name, platform })).toBe(type);
  });
});

describe('platformFamily', () => {
  it.each([
    ['Android 14', 'phone'],
    ['iPhone', 'phone'],
    ['Linux x86_64', 'desktop'],
    ['Firefox', 'browser'],
    ['', 'generic'],
    ['Plan 9', 'generic'],
    [7, 'generic'],
  ])('platform %j is a %s', (platform, family) => {
    expect(platformFamily(platform)).toBe(family);
  });
});
