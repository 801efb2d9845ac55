import { describe, expect, it } from 'vitest';
import {
  blockStyle,
  isPaletteApplied,
  paletteAssignments,
  recommendedPalettes,
  tagColorFallback,
  tagFallbackColors,
  withAlpha,
} from './colors';

describe('colour rules', () => {
  it('withAlpha clamps and writes two decimals', () => {
    expect(withAlpha('#102030', 1.5)).toBe('rgba(16, 32, 48, 1.00)');
    expect(withAlpha('#102030', 0.333)).toBe('rgba(16, 32, 48, 0.33)');
    expect(withAlpha('#102030', -1)).toBe('rgba(16, 32, 48, 0.00)');
  });

  it('a tag without a colour takes the fallback at the sum of its id’s codes modulo 8', () => {
    expect(tagColorFallback('ab', null)).toBe(tagFallbackColors[(97 + 98) % 8]);
    expect(tagColorFallback('ab', '#010203')).toBe('#010203');
  });

  it('blockStyle: the untagged grey is fixed; other colours mix by opacity, clamped at 0.15', () => {
    expect(blockStyle('#8a94a6', 0.5, true).background).toBe('rgba(42, 44, 48, 0.94)');
    expect(blockStyle('#8A94A6', 0.5, false).background).toBe('#F2F4F7');
    expect(blockStyle('#5A4FD8', 0, false)).toEqual(blockStyle('#5A4FD8', 0.15, false));
    // Light, r = 1: w = 0.38 over white; alpha min(0.98, 0.98).
    const light = blockStyle('#FF0000', 1, false);
    expect(light.background).toBe('rgba(255, 158, 158, 0.98)');
    expect(light.accent).toBe('rgb(238, 58, 58)'); // hue 0, saturation 0.84, lightness 0.58
    // Dark, r = 1: w = 0.5 over (36, 35, 33); alpha min(0.96, 0.94).
    const dark = blockStyle('#FF0000', 1, true);
    expect(dark.background).toBe('rgba(146, 18, 17, 0.94)');
    expect(dark.border).toMatch(/^rgba\(\d+, \d+, \d+, 0\.26\)$/);
    // A grey's dark text keeps saturation 0 and stays grey.
    expect(blockStyle('#808080', 1, true).primary).toBe('rgb(240, 240, 240)');
  });

  it('palette assignments use the palette’s own entries, else the preview by position; applied only with tags', () => {
    const airy = recommendedPalettes[0]!;
    expect(paletteAssignments(airy, ['#课程', '#x', '#y'])).toEqual([
      ['#课程', '#5A4FD8'],
      ['#x', '#2DBE60'],
      ['#y', '#8B5CF6'],
    ]);
    expect(isPaletteApplied(airy, [])).toBe(false);
    expect(isPaletteApplied(airy, [{ key: '#课程', color: '#5a4fd8' }, { key: '#x', color: '#2dbe60' }])).toBe(true);
    expect(isPaletteApplied(airy, [{ key: '#课程', color: null }])).toBe(false);
  });
});
