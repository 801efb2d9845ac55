// The device's haptic-feedback switch: stored in local storage, on when absent; every window
// follows through the window event (this window) and the storage event (the others).

import { useSyncExternalStore } from 'react';
import { platform, readStorage, subscribeStorageKey, writeStorage } from '../ground/platform';

export const HAPTICS_KEY = 'tovimar:haptics-enabled';
export const HAPTICS_EVENT = 'tovimar:haptics-pref';

export function readHapticsEnabled(): boolean {
  return readStorage(HAPTICS_KEY) !== 'false';
}

export function setHapticsEnabled(enabled: boolean): void {
  writeStorage(HAPTICS_KEY, enabled ? 'true' : 'false');
  platform().windowEvents()?.dispatchEvent(new Event(HAPTICS_EVENT));
}

export function subscribeHaptics(listener: () => void): () => void {
  return subscribeStorageKey(HAPTICS_KEY, HAPTICS_EVENT, listener);
}

export function useHapticsEnabled(): boolean {
  return useSyncExternalStore(subscribeHaptics, readHapticsEnabled, readHapticsEnabled);
}
