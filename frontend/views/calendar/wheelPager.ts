// Horizontal wheel paging and the stored wheel direction.

import { platform, subscribeStorageKey } from '../../ground/platform';

export type WheelDirection = 'default' | 'reversed';

export const WHEEL_DIRECTION_KEY = 'tovimar:calendar-wheel-direction';
export const WHEEL_DIRECTION_EVENT = 'tovimar:calendar-wheel-direction-pref';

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

/** The stored wheel direction; anything unreadable is `default`. */
export function readWheelDirection(): WheelDirection {
  try {
    return platform().localStorage()?.getItem(WHEEL_DIRECTION_KEY) === 'reversed' ? 'reversed' : 'default';
  } catch {
    return 'default';
  }
}

/** Stores the wheel direction and tells every listener of this window. */
export function setWheelDirection(value: unknown): void {
  const next: WheelDirection = value === 'reversed' ? 'reversed' : 'default';
  try {
    platform().localStorage()?.setItem(WHEEL_DIRECTION_KEY, next);
  } catch {
    // A full or blocked storage keeps the old direction.
  }
  platform().windowEvents()?.dispatchEvent(new Event(WHEEL_DIRECTION_EVENT));
}

/** Calls `listener` when the direction changes in this window or another one. */
export function subscribeWheelDirection(listener: () => void): () => void {
  return subscribeStorageKey(WHEEL_DIRECTION_KEY, WHEEL_DIRECTION_EVENT, listener);
}
