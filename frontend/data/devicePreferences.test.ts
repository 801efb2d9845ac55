import { beforeEach, describe, expect, it, vi } from 'vitest';
import { readWheelDirection, setWheelDirection, subscribeWheelDirection, WHEEL_DIRECTION_KEY } from './devicePreferences';

describe('stored wheel direction', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [null, 'default'],
    ['reversed', 'reversed'],
    ['sideways', 'default'],
  ])('stored %s reads as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem(WHEEL_DIRECTION_KEY, stored);
    expect(readWheelDirection()).toBe(expected);
  });

  it('setting keeps only known values and tells listeners', () => {
    const listener = vi.fn();
    const stop = subscribeWheelDirection(listener);
    setWheelDirection('reversed');
    expect(readWheelDirection()).toBe('reversed');
    setWheelDirection('up');
    expect(localStorage.getItem(WHEEL_DIRECTION_KEY)).toBe('default');
    expect(listener).toHaveBeenCalledTimes(2);
    stop();
    setWheelDirection('reversed');
    expect(listener).toHaveBeenCalledTimes(2);
  });
});
