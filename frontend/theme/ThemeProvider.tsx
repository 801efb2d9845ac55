// Applies the resolved theme to the page: the `dark` class, the palette's variables and the
// browser's theme colour; animated after the first application.
import { useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { APPEARANCE_KEY, useAppearanceStore, useResolvedTheme, type ResolvedTheme } from './appearanceStore';
import { runThemeTransition } from './themeTransition';

/** The custom palette's variables for a mode; the palette store plugs in here. */
export type PaletteVariables = (mode: ResolvedTheme) => Record<string, string>;

export interface ThemeProviderProps {
  children?: ReactNode;
  palette?: PaletteVariables;
  /** Storage keys the palette store reloads from when another window changes them. */
  onStorageKey?: (key: string | null) => void;
}

function sameVariables(a: Record<string, string>, b: Record<string, string>): boolean {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((k) => a[k] === b[k]);
}

function applyTheme(mode: ResolvedTheme, variables: Record<string, string>, previous: Record<string, string>): void {
  const root = document.documentElement;
  root.classList.toggle('dark', mode === 'dark');
  for (const name of Object.keys(previous)) if (!(name in variables)) root.style.removeProperty(name);
  for (const [name, value] of Object.entries(variables)) root.style.setProperty(name, value);
  const canvas = getComputedStyle(root).getPropertyValue('--canvas').trim();
  if (canvas) for (const meta of document.querySelectorAll('meta[name="theme-color"]')) meta.setAttribute('content', canvas);
}

const noPalette: PaletteVariables = () => ({});

export function ThemeProvider({ children, palette = noPalette, onStorageKey }: ThemeProviderProps) {
  const mode = useResolvedTheme();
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
      onStorageKey?.(event.key);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [onStorageKey]);

  return <>{children}</>;
}
