// Horizontal wheel paging (the direction is a device preference, read by the caller).

import type { WheelDirection } from '../../data/devicePreferences';

export interface WheelPagerState {
  accum: number;
  lastAt: number;
  cooldownUntil: number;
}

export interface WheelLike {
  deltaX: number;
  deltaY: number;
  deltaMode: number;
  ctrlKey?: boolean;
  metaKey?: boolean;
}

export function newWheelPagerState(): WheelPagerState {
  return { accum: 0, lastAt: -Infinity, cooldownUntil: -Infinity };
}

const QUIET_MS = 140;
const COOLDOWN_MS = 180;
const THRESHOLD_PX = 24;

function pixels(delta: number, mode: number): number {
  return mode === 1 ? delta * 16 : mode === 2 ? delta * 800 : delta;
}

/** Feeds one wheel event to the pager; `state` is updated in place. */
export function wheelPage(state: WheelPagerState, event: WheelLike, now: number, direction: WheelDirection): { handled: boolean; page: -1 | 0 | 1 } {
  if (event.ctrlKey || event.metaKey) return { handled: false, page: 0 };
  const x = pixels(event.deltaX, event.deltaMode);
  const y = pixels(event.deltaY, event.deltaMode);
  if (!(Math.abs(x) > Math.abs(y))) {
    state.accum = 0;
    return { handled: false, page: 0 };
  }
  if (now < state.cooldownUntil) {
    state.lastAt = now;
    return { handled: true, page: 0 };
  }
  if (now - state.lastAt > QUIET_MS) state.accum = 0;
  state.lastAt = now;
  state.accum += x;
  if (Math.abs(state.accum) < THRESHOLD_PX) return { handled: true, page: 0 };
  const forward = state.accum > 0 ? direction === 'default' : direction === 'reversed';
  state.accum = 0;
  state.cooldownUntil = now + COOLDOWN_MS;
  return { handled: true, page: forward ? 1 : -1 };
}
