// Colour palettes of the picker and the recent custom colours kept on this device.

import { platform } from '../../ground/platform';
import type { MessageKey } from '../../i18n';
import { isHexColor } from '../../theme/colors';

export const RECENT_COLORS_KEY = 'tovimar:recent-colors';
export const MAX_RECENT_COLORS = 8;

export const quickColors: readonly string[] = ['#F86058', '#FA983A', '#FBCB2A', '#DDE54A', '#2DBE60', '#5A4FD8', '#7B75F5'];

export const namedPalettes: readonly { name: MessageKey; colors: readonly string[] }[] = [
  { name: 'settings.colorPicker.pastel', colors: ['#F8BBD0', '#FFCCBC', '#FFE0B2', '#FFF59D', '#C8E6C9', '#B2EBF2', '#BBDEFB', '#D1C4E9'] },
  { name: 'settings.colorPicker.morandi', colors: ['#B5838D', '#C9ADA7', '#B8A99A', '#A3A380', '#8A9A8B', '#7D8E95', '#8E8DA8', '#9C8AA5'] },
  { name: 'settings.colorPicker.rococo', colors: ['#D4A5A5', '#E3C16F', '#C99B7A', '#9DB4A0', '#8FB1C9', '#A58FBA', '#C98FA7', '#B9A27C'] },
  { name: 'settings.colorPicker.classic', colors: ['#E54D42', '#F59E0B', '#EAB308', '#2DBE60', '#06B6D4', '#5A4FD8', '#8B5CF6', '#6B717A'] },
  { name: 'settings.colorPicker.memphis', colors: ['#FF4F8B', '#FF8A00', '#FFD500', '#00D1A0', '#00B8FF', '#5B4BFF', '#B84DFF', '#16171A'] },
];

const paletteColors = new Set([...quickColors, ...namedPalettes.flatMap((p) => p.colors)].map((c) => c.toLowerCase()));

/** A valid colour that no palette holds. */
export function isCustomColor(value: unknown): value is string {
  return isHexColor(value) && !paletteColors.has(value.toLowerCase());
}

/** The stored recent colours: valid entries only, at most 8; anything unreadable is none. */
export function readRecentColors(): string[] {
  try {
    const value: unknown = JSON.parse(platform().localStorage()?.getItem(RECENT_COLORS_KEY) ?? '[]');
    return Array.isArray(value) ? value.filter(isHexColor).slice(0, MAX_RECENT_COLORS) : [];
  } catch {
    return [];
  }
}

/** Moves a custom colour to the front of the recent colours and stores them; -> the new list. */
export function rememberRecentColor(color: string): string[] {
  const current = readRecentColors();
  if (!isCustomColor(color)) return current;
  const next = [color, ...current.filter((c) => c.toLowerCase() !== color.toLowerCase())].slice(0, MAX_RECENT_COLORS);
  try {
    platform().localStorage()?.setItem(RECENT_COLORS_KEY, JSON.stringify(next));
  } catch {
    // Storage unavailable: the list lasts until the page closes.
  }
  return next;
}

/** Where the popover goes: below the button when there is room (or more room than above), right-aligned, 12 px from the edges. */
export function placePopover(
  button: { left: number; right: number; top: number; bottom: number },
  size: { width: number; height: number },
  window: { width: number; height: number },
): { left: number; top: number; width: number; maxHeight: number } {
  const width = Math.min(280, window.width - 24);
  const maxHeight = window.height - 24;
  const height = Math.min(size.height, maxHeight);
  const below = window.height - button.bottom - 8;
  const above = button.top - 8;
  let top = below >= height || below >= above ? button.bottom + 8 : button.top - 8 - height;
  let left = button.right - width;
  left = Math.max(12, Math.min(left, window.width - 12 - width));
  top = Math.max(12, Math.min(top, window.height - 12 - height));
  return { left, top, width, maxHeight };
}
