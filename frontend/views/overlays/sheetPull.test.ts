import { describe, expect, it } from 'vitest';
import { classifyTouchMove, pulledExtra, releaseOutcome, trackVelocity, type PullRelease } from './sheetPull';

describe('classifyTouchMove', () => {
  it.each([
    ['content already scrolled', 0, 30, true, 'scroll'],
    ['upwards beyond 4 px', 0, -5, false, 'scroll'],
    ['upwards within 4 px', 0, -4, false, 'wait'],
    ['sideways beyond 4 px and more than down', 6, 5, false, 'scroll'],
    ['sideways within 4 px', 4, 2, false, 'wait'],
    ['down under 10 px', 0, 9, false, 'wait'],
    ['down but not 1.2 times the sideways move', 5, 6, false, 'wait'],
    ['down clearly', 2, 12, false, 'pull'],
  ])('%s', (_name, dx, dy, scrolled, expected) => {
    expect(classifyTouchMove(dx, dy, scrolled)).toBe(expected);
  });
});

describe('trackVelocity', () => {
  it('takes the new speed after a pause of more than 90 ms', () => {
    expect(trackVelocity(5000, 100, 100)).toBe(1000);
  });
  it('smooths quick moves', () => {
    expect(trackVelocity(1000, 16, 16)).toBeCloseTo(0.35 * 1000 + 0.65 * 1000);
    expect(trackVelocity(0, 20, 10)).toBeCloseTo(1300);
  });
});

describe('pulledExtra', () => {
  const vh = 1000;
  it.each([
    ['follows the pull down', 0, 100, -100],
    ['follows the pull up to 40 %', 0, -400, 400],
    ['grows by 18 % above 40 %', 0, -500, 418],
    ['never below minus 52 %', 0, 900, -520],
    ['from the expanded height', 400, 100, 300],
  ])('%s', (_name, start, pulled, expected) => {
    expect(pulledExtra(start, pulled, vh)).toBeCloseTo(expected);
  });
});

describe('releaseOutcome', () => {
  const base: PullRelease = { pulled: 0, velocity: 0, sinceLastMoveMs: 10, cancelled: false, contentAtTop: true, startExtra: 0, extra: 0, viewport: 1000 };
  it.each<[string, Partial<PullRelease>, string]>([
    ['a fast flick down dismisses', { pulled: 50, velocity: 700, extra: -50 }, 'dismiss'],
    ['a flick whose last move is stale does not', { pulled: 50, velocity: 700, sinceLastMoveMs: 120, extra: -50 }, 'collapse'],
    ['a long slow pull dismisses', { pulled: 190, velocity: 100, extra: -190 }, 'dismiss'],
    ['the same pull from expanded does not', { pulled: 190, velocity: 100, startExtra: 400, extra: 210 }, 'expand'],
    ['not at the top never dismisses', { pulled: 300, velocity: 900, contentAtTop: false, extra: -300 }, 'collapse'],
    ['a cancelled pull keeps the state', { pulled: 300, velocity: 900, cancelled: true }, 'keep'],
    ['a short pull keeps the state', { pulled: 12, velocity: 0 }, 'keep'],
    ['a flick up expands', { pulled: -30, velocity: -400, extra: 30 }, 'expand'],
    ['a slow pull up past 20 % expands', { pulled: -250, velocity: -100, extra: 250 }, 'expand'],
    ['a slow pull up short of 20 % collapses', { pulled: -150, velocity: -100, extra: 150 }, 'collapse'],
    ['a downward move faster than 300 px/s collapses', { pulled: -150, velocity: 350, startExtra: 400, extra: 250 }, 'collapse'],
  ])('%s', (_name, release, expected) => {
    expect(releaseOutcome({ ...base, ...release })).toBe(expected);
  });
});
