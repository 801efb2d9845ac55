// Ties the appearance and palette stores to the account: the synced preferences record sets it, and the
// end of a session puts them back to the defaults.
import { registerAccountAppearanceReset } from '../data/sessionLifecycle';
import { registerAppearanceApplier } from '../domain/taskData';
import { useAppearanceStore } from './appearanceStore';
import { useCustomThemeStore } from './paletteStore';

let installed = false;

export function installAccountAppearance(): void {
  if (installed) return;
  installed = true;
  registerAppearanceApplier((record) => useAppearanceStore.getState().applyAppearancePreferences(record));
  registerAccountAppearanceReset(() => useAppearanceStore.getState().resetAppearance());
  registerAccountAppearanceReset(() => useCustomThemeStore.getState().resetTheme());
}
