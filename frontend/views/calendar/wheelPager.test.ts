import { describe, expect, it } from 'vitest';
import { newWheelPagerState, wheelPage, type WheelLike } from './wheelPager';

const px = (deltaX: number, deltaY = 0, extra: Partial<WheelLike> = {}): WheelLike => ({ deltaX, deltaY, deltaMode: 0, ...extra });

describe('wheelPage', () => {
  it('a trackpad gesture of many small events turns one page, then nothing during the cool-down', () => {
    const state = newWheelPagerState();
    const pages = [0, 10, 20, 30, 40, 50, 150, 200, 380, 390].map((t) => wheelPage(state, px(6), t, 'default').page);
    // 24 px after four events; the cool-down swallows the rest of the burst; a quiet pause restarts.
    expect(pages).toEqual([0, 0, 0, 1, 0, 0, 0, 0, 0, 0]);
    expect([400, 410, 420, 430].map((t) => wheelPage(state, px(6), t, 'default').page)).toEqual([0, 1, 0, 0]);
  });

  it.each([
    ['a line step to the right pages forward', px(2, 0, { deltaMode: 1 }), 'default', { handled: true, page: 1 }],
    ['reversed turns the right wheel into the previous page', px(40), 'reversed', { handled: true, page: -1 }],
    ['a page-mode step to the left pages back', px(-1, 0, { deltaMode: 2 }), 'default', { handled: true, page: -1 }],
    ['a vertical wheel scrolls normally', px(5, 40), 'default', { handled: false, page: 0 }],
    ['Ctrl belongs to zoom', px(40, 0, { ctrlKey: true }), 'default', { handled: false, page: 0 }],
    ['a small horizontal step is taken but turns nothing', px(10), 'default', { handled: true, page: 0 }],
  ] as const)('%s', (_name, event, direction, expected) => {
    expect(wheelPage(newWheelPagerState(), event, 1000, direction)).toEqual(expected);
  });

  it('a vertical event resets what was gathered', () => {
    const state = newWheelPagerState();
    wheelPage(state, px(20), 0, 'default');
    wheelPage(state, px(0, 30), 10, 'default');
    expect(wheelPage(state, px(20), 20, 'default').page).toBe(0);
  });
});
