import { describe, expect, it } from 'vitest';
import { blockStyle } from '../workspace/colors';
import { completedBlockStyle, fadeColor } from './blockPaint';

describe('completed block colours', () => {
  it.each([
    // saturation 1 and alpha 1 keep the colour; the alpha of the input is multiplied.
    ['#5A4FD8', 1, 1, 'rgba(90, 79, 216, 1)'],
    ['rgb(90, 79, 216)', 1, 0.5, 'rgba(90, 79, 216, 0.5)'],
    ['rgba(90, 79, 216, 0.8)', 1, 0.5, 'rgba(90, 79, 216, 0.4)'],
    // saturation 0 leaves the luminance as grey, as CSS saturate(0) does.
    ['#FF0000', 0, 1, 'rgba(54, 54, 54, 1)'],
    ['#FFFFFF', 0.35, 0.48, 'rgba(255, 255, 255, 0.48)'],
    // Forms it does not read stay as they are.
    ['var(--surface)', 0.35, 0.48, 'var(--surface)'],
  ])('%s at saturation %s and alpha %s is %s', (color, saturation, alpha, expected) => {
    expect(fadeColor(color, saturation, alpha)).toBe(expected);
  });

  it.each([true, false])('fades every colour of a block style (dark %s)', (dark) => {
    const style = completedBlockStyle(blockStyle('#2DBE60', 0.68, dark));
    for (const value of Object.values(style)) expect(value).toMatch(/^rgba\(\d+, \d+, \d+, 0?\.\d+\)$/);
  });
});
