import { describe, expect, it } from 'vitest';
import { isLanguagePreference, resolveLocale } from './locale';

describe('isLanguagePreference', () => {
  it.each([
    ['system', true],
    ['zh-CN', true],
    ['en-US', true],
    ['zh-cn', false],
    ['en', false],
    ['', false],
    [null, false],
    [1, false],
    [['zh-CN'], false],
  ])('%j → %s', (value, expected) => {
    expect(isLanguagePreference(value)).toBe(expected);
  });
});

describe('resolveLocale', () => {
  it.each([
    ['zh-CN', 'zh-CN'],
    ['zh-TW', 'zh-CN'],
    ['zh-Hant-HK', 'zh-CN'],
    ['ZH', 'zh-CN'],
    ['Zh-sg', 'zh-CN'],
    ['fr-FR', 'en-US'],
    ['en-GB', 'en-US'],
    ['', 'en-US'],
  ])('"system" on a %j device gives %s', (device, expected) => {
    expect(resolveLocale('system', device)).toBe(expected);
  });

  it('a fixed choice ignores the device', () => {
    expect(resolveLocale('en-US', 'zh-CN')).toBe('en-US');
    expect(resolveLocale('zh-CN', 'fr-FR')).toBe('zh-CN');
  });
});
