// The custom palette: ten colour slots per mode, the accent presets, the colour arithmetic and
// the CSS variables derived from the slots a user changed, and the theme file.

import { translate, type MessageKey } from '../i18n';
import type { ResolvedTheme } from './appearanceStore';
import { hexToRgb, normalizeHexColor } from './colors';

export type ThemeSlot =
  | 'accent'
  | 'canvas'
  | 'sidebar'
  | 'surface'
  | 'text'
  | 'border'
  | 'priorityHigh'
  | 'priorityMedium'
  | 'priorityLow'
  | 'priorityNone';

/** Only the slots the user changed, each "#RRGGBB" in upper case. */
export type ThemePalette = Partial<Record<ThemeSlot, string>>;

export interface CustomTheme {
  version: 1;
  light: ThemePalette;
  dark: ThemePalette;
}

export const coreSlots = ['accent', 'canvas', 'sidebar', 'surface', 'text', 'border'] as const satisfies readonly ThemeSlot[];
export const prioritySlots = ['priorityHigh', 'priorityMedium', 'priorityLow', 'priorityNone'] as const satisfies readonly ThemeSlot[];
export const themeSlots: readonly ThemeSlot[] = [...coreSlots, ...prioritySlots];

export const themeSlotLabels: Record<ThemeSlot, MessageKey> = {
  accent: 'settings.themeColors.accent',
  canvas: 'settings.themeColors.canvas',
  sidebar: 'settings.themeColors.sidebar',
  surface: 'settings.themeColors.surface',
  text: 'settings.themeColors.text',
  border: 'settings.themeColors.border',
  priorityHigh: 'settings.themeColors.priorityHigh',
  priorityMedium: 'settings.themeColors.priorityMedium',
  priorityLow: 'settings.themeColors.priorityLow',
  priorityNone: 'settings.themeColors.priorityNone',
};

export const defaultPalettes: Record<ResolvedTheme, Record<ThemeSlot, string>> = {
  light: {
    accent: '#5A4FD8',
    canvas: '#FFFFFF',
    sidebar: '#FAFAFA',
    surface: '#FFFFFF',
    text: '#16171A',
    border: '#E6E7EB',
    priorityHigh: '#E54D42',
    priorityMedium: '#F59E0B',
    priorityLow: '#5E8BC7',
    priorityNone: '#A9ADB6',
  },
  dark: {
    accent: '#8C84FF',
    canvas: '#0F1012',
    sidebar: '#121316',
    surface: '#17181B',
    text: '#ECEDEF',
    border: '#26272C',
    priorityHigh: '#F26B61',
    priorityMedium: '#FBBF24',
    priorityLow: '#6F9BD8',
    priorityNone: '#5D616C',
  },
};

export type ThemePresetId = 'indigo' | 'sky' | 'teal' | 'amber' | 'rose' | 'graphite';

export interface ThemePreset {
  id: ThemePresetId;
  label: MessageKey;
  light: string;
  dark: string;
}

export const themePresets: readonly ThemePreset[] = [
  { id: 'indigo', label: 'settings.themePresets.indigo', light: '#5A4FD8', dark: '#8C84FF' },
  { id: 'sky', label: 'settings.themePresets.sky', light: '#2F6FED', dark: '#6EA2FF' },
  { id: 'teal', label: 'settings.themePresets.teal', light: '#0F8F8A', dark: '#3CC4BC' },
  { id: 'amber', label: 'settings.themePresets.amber', light: '#C2670A', dark: '#F5A524' },
  { id: 'rose', label: 'settings.themePresets.rose', light: '#D6336C', dark: '#FF7A9E' },
  { id: 'graphite', label: 'settings.themePresets.graphite', light: '#3F434B', dark: '#B8BDC7' },
];

export function emptyTheme(): CustomTheme {
  return { version: 1, light: {}, dark: {} };
}

// ---- colour functions ----

function channels(color: string): [number, number, number] {
  const { r, g, b } = hexToRgb(normalizeHexColor(color) ?? '#000000');
  return [r, g, b];
}

function hex(value: number): string {
  return value.toString(16).padStart(2, '0').toUpperCase();
}

/** a + (b − a) × t per channel, t limited to 0..1, rounded half up; an invalid colour counts as black. */
export function mixColors(a: string, b: string, t: number): string {
  const amount = Number.isFinite(t) ? Math.min(1, Math.max(0, t)) : 0;
  const [ca, cb] = [channels(a), channels(b)];
  const mixed = ca.map((value, i) => Math.min(255, Math.max(0, Math.floor(value + (cb[i]! - value) * amount + 0.5))));
  return `#${mixed.map(hex).join('')}`;
}

export function rgba(color: string, alpha: number): string {
  const [r, g, b] = channels(color);
  return `rgba(${r},${g},${b},${alpha})`;
}

export function relativeLuminance(color: string): number {
  const [r, g, b] = channels(color).map((c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  }) as [number, number, number];
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrastRatio(a: string, b: string): number {
  const [la, lb] = [relativeLuminance(a), relativeLuminance(b)];
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

const DARK_TEXT = '#16171A';

/** White when it contrasts with the background at least as well as the dark text colour. */
export function readableTextColor(background: string): string {
  return contrastRatio('#FFFFFF', background) >= contrastRatio(DARK_TEXT, background) ? '#FFFFFF' : DARK_TEXT;
}

// ---- palettes and derived variables ----

/** Only known slots with valid colours, normalised; anything else gives the empty palette. */
export function sanitizePalette(value: unknown): ThemePalette {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
  const palette: ThemePalette = {};
  for (const slot of themeSlots) {
    if (!Object.hasOwn(value, slot)) continue;
    const color = normalizeHexColor((value as Record<string, unknown>)[slot]);
    if (color) palette[slot] = color;
  }
  return palette;
}

export function sanitizeTheme(value: unknown): CustomTheme {
  const record = typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  return { version: 1, light: sanitizePalette(record.light), dark: sanitizePalette(record.dark) };
}

export function resolvedPalette(mode: ResolvedTheme, palette: ThemePalette): Record<ThemeSlot, string> {
  return { ...defaultPalettes[mode], ...palette };
}

export function samePalette(a: ThemePalette, b: ThemePalette): boolean {
  return themeSlots.every((slot) => a[slot] === b[slot]);
}

export function sameTheme(a: CustomTheme, b: CustomTheme): boolean {
  return samePalette(a.light, b.light) && samePalette(a.dark, b.dark);
}

export function isEmptyTheme(theme: CustomTheme): boolean {
  return Object.keys(theme.light).length === 0 && Object.keys(theme.dark).length === 0;
}

export const themeVariableNames = [
  '--accent',
  '--accent-hover',
  '--accent-strong',
  '--accent-soft',
  '--accent-muted',
  '--focus-ring',
  '--on-accent',
  '--canvas',
  '--sidebar',
  '--surface',
  '--surface-subtle',
  '--surface-hover',
  '--surface-inset',
  '--text-primary',
  '--text-secondary',
  '--text-muted',
  '--border-hairline',
  '--border-strong',
  '--priority-high',
  '--priority-medium',
  '--priority-low',
  '--priority-none',
] as const;

/** The CSS variables of the customised slots only; an empty palette leaves the style sheet's values. */
export function deriveThemeVariables(mode: ResolvedTheme, palette: ThemePalette): Record<string, string> {
  const has = (slot: ThemeSlot): boolean => palette[slot] !== undefined;
  const p = resolvedPalette(mode, palette);
  const { accent: A, canvas: C, surface: S, text: T, border: B } = p;
  const dark = mode === 'dark';
  const lightCanvas = relativeLuminance(C) > 0.5;
  const vars: Record<string, string> = {};
  if (has('accent')) {
    vars['--accent'] = A;
    vars['--accent-hover'] = dark ? mixColors(A, '#FFFFFF', 0.14) : mixColors(A, '#000000', 0.12);
    vars['--accent-strong'] = dark ? mixColors(A, '#FFFFFF', 0.25) : mixColors(A, '#000000', 0.22);
    vars['--accent-soft'] = rgba(A, dark ? 0.16 : 0.1);
    vars['--accent-muted'] = rgba(A, dark ? 0.32 : 0.22);
    vars['--focus-ring'] = `0 0 0 2px var(--canvas), 0 0 0 4px ${rgba(A, dark ? 0.55 : 0.45)}`;
    vars['--on-accent'] = readableTextColor(A);
  }
  if (has('canvas')) vars['--canvas'] = C;
  if (has('sidebar')) vars['--sidebar'] = p.sidebar;
  if (has('surface')) vars['--surface'] = S;
  if (has('canvas') || has('surface') || has('text')) {
    const base = has('surface') ? S : C;
    vars['--surface-subtle'] = mixColors(base, T, lightCanvas ? 0.04 : 0.06);
    vars['--surface-hover'] = mixColors(base, T, lightCanvas ? 0.07 : 0.1);
    vars['--surface-inset'] = lightCanvas ? mixColors(C, T, 0.02) : C;
  }
  if (has('text') || has('canvas')) {
    vars['--text-primary'] = T;
    vars['--text-secondary'] = mixColors(T, C, 0.36);
    vars['--text-muted'] = mixColors(T, C, 0.58);
  }
  if (has('border') || has('text')) {
    vars['--border-hairline'] = B;
    vars['--border-strong'] = mixColors(B, T, 0.16);
  }
  if (has('priorityHigh')) vars['--priority-high'] = p.priorityHigh;
  if (has('priorityMedium')) vars['--priority-medium'] = p.priorityMedium;
  if (has('priorityLow')) vars['--priority-low'] = p.priorityLow;
  if (has('priorityNone')) vars['--priority-none'] = p.priorityNone;
  return vars;
}

// ---- the theme file ----

function orderedPalette(palette: ThemePalette): ThemePalette {
  const ordered: ThemePalette = {};
  for (const slot of themeSlots) if (palette[slot] !== undefined) ordered[slot] = palette[slot];
  return ordered;
}

export function exportThemeJson(theme: CustomTheme): string {
  return JSON.stringify({ app: 'tovimar-theme', version: 1, light: orderedPalette(theme.light), dark: orderedPalette(theme.dark) }, null, 2);
}

export type ThemeParseResult =
  | { ok: true; theme: CustomTheme }
  | { ok: false; key: MessageKey; params?: Record<string, string> };

const modeLabels: Record<ResolvedTheme, MessageKey> = {
  light: 'settings.appearance.themeLight',
  dark: 'settings.appearance.themeDark',
};

/** Reads a theme file; the first fault found (modes light then dark, slots in order) is the answer. */
export function parseThemeJson(text: string): ThemeParseResult {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, key: 'settings.themeImport.invalidJson' };
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return { ok: false, key: 'settings.themeImport.objectRequired' };
  const theme = emptyTheme();
  for (const mode of ['light', 'dark'] as const) {
    if (!Object.hasOwn(value, mode)) continue;
    const given = (value as Record<string, unknown>)[mode];
    if (typeof given !== 'object' || given === null || Array.isArray(given)) {
      return { ok: false, key: 'settings.themeImport.invalidPalette', params: { mode } };
    }
    for (const slot of themeSlots) {
      if (!Object.hasOwn(given, slot)) continue;
      const color = normalizeHexColor((given as Record<string, unknown>)[slot]);
      if (!color) {
        return {
          ok: false,
          key: 'settings.themeImport.invalidColor',
          params: { mode: translate(modeLabels[mode]), color: translate(themeSlotLabels[slot]) },
        };
      }
      theme[mode][slot] = color;
    }
  }
  if (isEmptyTheme(theme)) return { ok: false, key: 'settings.themeImport.empty' };
  return { ok: true, theme };
}
