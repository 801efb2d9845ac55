import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTimedNotice, useUndoNotice } from './useNotice';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-03-02T09:00:00Z'));
});
afterEach(() => vi.useRealTimers());

describe('useTimedNotice', () => {
  it('clears at the end of its time, and a newer value starts its own time', () => {
    const { result } = renderHook(() => useTimedNotice(''));
    act(() => result.current.show('saved', 2000));
    expect(result.current.notice).toBe('saved');
    act(() => vi.advanceTimersByTime(1500));
    act(() => result.current.show('again', 2000));
    act(() => vi.advanceTimersByTime(1000));
    expect(result.current.notice).toBe('again');
    act(() => vi.advanceTimersByTime(1000));
    expect(result.current.notice).toBe('');
  });

  it('a cleared notice does not come back, and no timer outlives the component', () => {
    const { result, unmount } = renderHook(() => useTimedNotice<string | null>(null));
    act(() => result.current.show('x', 1000));
    act(() => result.current.clear());
    expect(result.current.notice).toBeNull();
    act(() => result.current.show('y', 1000));
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('useUndoNotice', () => {
  it.each([
    ['before the deadline', 2999, true],
    ['at the deadline', 3000, false],
  ])('take %s', (_name, elapsed, taken) => {
    const undo = vi.fn();
    // The clock moves without the timers firing, as when a timer is late.
    let clock = Date.now();
    const { result } = renderHook(() => useUndoNotice(() => clock));
    act(() => result.current.offer(1, 3000, undo));
    expect(result.current.notice).toMatchObject({ count: 1, duration: 3000, expiresAt: clock + 3000 });
    clock += elapsed;
    let got: ReturnType<typeof result.current.take> = null;
    act(() => {
      got = result.current.take();
    });
    expect(got !== null).toBe(taken);
    if (taken) expect(result.current.notice).toBeNull();
  });

  it('the notice goes away at its deadline', () => {
    const { result } = renderHook(() => useUndoNotice());
    act(() => result.current.offer(2, 5000, () => undefined));
    act(() => vi.advanceTimersByTime(4999));
    expect(result.current.notice?.count).toBe(2);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.notice).toBeNull();
  });
});
