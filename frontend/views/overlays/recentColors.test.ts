import { beforeEach, describe, expect, it } from 'vitest';
import { isCustomColor, placePopover, readRecentColors, RECENT_COLORS_KEY, rememberRecentColor } from './recentColors';

describe('recent colours', () => {
  beforeEach(() => localStorage.clear());

  it('keeps only valid stored entries, at most 8', () => {
    localStorage.setItem(RECENT_COLORS_KEY, JSON.stringify(['#123456', 'red', 5, '#abc', '#ABCDEF', ...Array.from({ length: 9 }, (_, i) => `#00000${i}`)]));
    expect(readRecentColors()).toEqual(['#123456', '#ABCDEF', '#000000', '#000001', '#000002', '#000003', '#000004', '#000005']);
  });

  it.each([['not JSON', '[#'], ['an object', '{"0":"#123456"}']])('reads %s as none', (_name, text) => {
    localStorage.setItem(RECENT_COLORS_KEY, text);
    expect(readRecentColors()).toEqual([]);
  });

  it('puts a custom colour once at the front; palette colours are not stored', () => {
    rememberRecentColor('#111111');
    rememberRecentColor('#222222');
    expect(rememberRecentColor('#111111')).toEqual(['#111111', '#222222']);
    expect(rememberRecentColor('#F86058')).toEqual(['#111111', '#222222']);
    expect(rememberRecentColor('#b5838d')).toEqual(['#111111', '#222222']);
    expect(JSON.parse(localStorage.getItem(RECENT_COLORS_KEY) ?? '')).toEqual(['#111111', '#222222']);
  });

  it.each([
    ['#5a4fd8', false],
    ['#16171A', false],
    ['#123456', true],
    ['123456', false],
  ])('%s is custom: %s', (color, custom) => {
    expect(isCustomColor(color)).toBe(custom);
  });
});

describe('placePopover', () => {
  const win = { width: 1000, height: 800 };
  it('opens below, right-aligned with the button', () => {
    expect(placePopover({ left: 500, right: 528, top: 100, bottom: 128 }, { width: 280, height: 340 }, win)).toEqual({ left: 248, top: 136, width: 280, maxHeight: 776 });
  });
  it('opens above when the space below is short and smaller than above', () => {
    expect(placePopover({ left: 500, right: 528, top: 700, bottom: 728 }, { width: 280, height: 340 }, win).top).toBe(352);
  });
  it('keeps 12 px from the edges of a small window', () => {
    expect(placePopover({ left: 0, right: 20, top: 10, bottom: 30 }, { width: 280, height: 340 }, { width: 200, height: 300 })).toEqual({ left: 12, top: 12, width: 176, maxHeight: 276 });
  });
});
