import { describe, expect, it } from 'vitest';
import { hexToRgb, normalizeHex, normalizeHexColor } from './colors';

describe('colour texts', () => {
  it.each([
    ['#abcdef', '#ABCDEF'],
    [' #A1B2C3 ', '#A1B2C3'],
    ['#abc', 'FALLBACK'],
    ['red', 'FALLBACK'],
    ['#12345g', 'FALLBACK'],
    ['#123456;background:url(x)', 'FALLBACK'],
    [null, 'FALLBACK'],
    [42, 'FALLBACK'],
  ])('normalizeHex(%j)', (value, expected) => {
    expect(normalizeHex(value, 'FALLBACK')).toBe(expected);
  });

  it.each([
    ['#fff', { r: 255, g: 255, b: 255 }],
    [' # 12', { r: 0x12, g: 0, b: 0 }],
    ['#12', { r: 0x12, g: 0, b: 0 }],
    ['#1234567', { r: 0x12, g: 0x34, b: 0x56 }],
    ['red', { r: 94, g: 155, b: 242 }],
  ])('hexToRgb(%j)', (text, rgb) => {
    expect(hexToRgb(text)).toEqual(rgb);
  });

  it.each([
    ['  5a4fd8 ', '#5A4FD8'],
    ['#abc', '#AABBCC'],
    ['ABC', '#AABBCC'],
    ['#12345', null],
    ['red', null],
    ['##abc', null],
    ['', null],
    [42, null],
  ])('normalizeHexColor(%j) is %j', (text, expected) => {
    expect(normalizeHexColor(text)).toBe(expected);
  });
});
