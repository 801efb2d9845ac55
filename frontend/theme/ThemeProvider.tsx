// Applies the resolved theme to the page: the `dark` class, the palette's variables and the
// browser's theme colour; animated after the first application.
import { useCallback, useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { APPEARANCE_KEY, useAppearanceStore, useResolvedTheme, type ResolvedTheme } from './appearanceStore';
import { deriveThemeVariables, themeVariableNames } from './customPalette';
import { useCustomThemeStore } from './paletteStore';
import { runThemeTransition } from './themeTransition';

/** The custom palette's variables for a mode. */
export type PaletteVariables = (mode: ResolvedTheme) => Record<string, string>;

export interface ThemeProviderProps {
  children?: ReactNode;
  /** Replaces the palette store's variables (tests). */
  palette?: PaletteVariables;
  /** Storage keys another window changed; the palette store's `reload` by default. */
  onStorageKey?: (key: string | null) => void;
}

function sameVariables(a: Record<string, string>, b: Record<string, string>): boolean {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((k) => a[k] === b[k]);
}

function applyTheme(mode: ResolvedTheme, variables: Record<string, string>, previous: Record<string, string>): void {
  const root = document.documentElement;
  root.classList.toggle('dark', mode === 'dark');
  // Every palette variable goes, also those the pre-paint script set, before the current ones are set.
  for (const name of [...themeVariableNames, ...Object.keys(previous)]) if (!(name in variables)) root.style.removeProperty(name);
  for (const [name, value] of Object.entries(variables)) root.style.setProperty(name, value);
  const canvas = getComputedStyle(root).getPropertyValue('--canvas').trim();
  if (canvas) for (const meta of document.querySelectorAll('meta[name="theme-color"]')) meta.setAttribute('content', canvas);
}

const reloadPalette = (key: string | null): void => useCustomThemeStore.getState().reload(key);

export function ThemeProvider({ children, palette: given, onStorageKey = reloadPalette }: ThemeProviderProps) {
  const mode = useResolvedTheme();
  const theme = useCustomThemeStore((state) => state.theme);
  const storePalette = useCallback<PaletteVariables>((m) => deriveThemeVariables(m, theme[m]), [theme]);
  const palette = given ?? storePalette;
  const applied = useRef<{ mode: ResolvedTheme; variables: Record<string, string> } | null>(null);

  useLayoutEffect(() => {
    const variables = palette(mode);
    const last = applied.current;
    if (last && last.mode === mode && sameVariables(last.variables, variables)) return;
    applied.current = { mode, variables };
    const previous = last?.variables ?? {};
    runThemeTransition(() => applyTheme(mode, variables, previous), last !== null);
  }, [mode, palette]);

  useEffect(() => {
    const onStorage = (event: StorageEvent): void => {
      if (event.key === APPEARANCE_KEY || event.key === null) void useAppearanceStore.persist.rehydrate();
      onStorageKey(event.key);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [onStorageKey]);

  return <>{children}</>;
}
