// The preferences of this device, not of the account: the haptic-feedback switch and the
// calendar's wheel direction. Each is one device preference of the platform module, so every
// window follows a change made in any of them.

import { useSyncExternalStore } from 'react';
import { devicePreference } from '../ground/platform';

export const HAPTICS_KEY = 'tovimar:haptics-enabled';
export const HAPTICS_EVENT = 'tovimar:haptics-pref';

// On when absent.
const haptics = devicePreference(HAPTICS_KEY, HAPTICS_EVENT, (text) => text !== 'false', (value) => (value ? 'true' : 'false'));

export function readHapticsEnabled(): boolean {
  return haptics.read();
}

export function setHapticsEnabled(enabled: boolean): void {
  haptics.write(enabled);
}

export function subscribeHaptics(listener: () => void): () => void {
  return haptics.subscribe(listener);
}

export function useHapticsEnabled(): boolean {
  return useSyncExternalStore(subscribeHaptics, readHapticsEnabled, readHapticsEnabled);
}

export type WheelDirection = 'default' | 'reversed';

export const WHEEL_DIRECTION_KEY = 'tovimar:calendar-wheel-direction';
export const WHEEL_DIRECTION_EVENT = 'tovimar:calendar-wheel-direction-pref';

const asDirection = (value: unknown): WheelDirection => (value === 'reversed' ? 'reversed' : 'default');
const wheelDirection = devicePreference(WHEEL_DIRECTION_KEY, WHEEL_DIRECTION_EVENT, asDirection, asDirection);

/** The stored wheel direction; anything unreadable is `default`. */
export function readWheelDirection(): WheelDirection {
  return wheelDirection.read();
}

/** Stores the wheel direction (anything unknown as `default`) and tells every listener. */
export function setWheelDirection(value: unknown): void {
  wheelDirection.write(value);
}

/** Calls `listener` when the direction changes in this window or another one. */
export function subscribeWheelDirection(listener: () => void): () => void {
  return wheelDirection.subscribe(listener);
}
