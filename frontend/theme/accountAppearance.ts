// Ties the appearance store to the account: the synced preferences record sets it, and the
// end of a session puts it back to the defaults.
import { registerAccountAppearanceReset } from '../data/sessionLifecycle';
import { registerAppearanceApplier } from '../domain/taskData';
import { useAppearanceStore } from './appearanceStore';

let installed = false;

export function installAccountAppearance(): void {
  if (installed) return;
  installed = true;
  registerAppearanceApplier((record) => useAppearanceStore.getState().applyAppearancePreferences(record));
  registerAccountAppearanceReset(() => useAppearanceStore.getState().resetAppearance());
}
