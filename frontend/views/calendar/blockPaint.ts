// Paint colours of a completed block. The block is drawn faded and desaturated by changing its
// colours instead of through `opacity` and `filter` on the element: the web view paints without
// compositing layers, and a filtered or translucent group costs an offscreen buffer per block on
// every repaint of the grid.

import type { BlockStyle } from '../workspace/colors';

/** How much colour a completed block keeps (as CSS `saturate()`). */
export const COMPLETED_SATURATION = 0.35;
/** How opaque a completed block is (as CSS `opacity`). */
export const COMPLETED_OPACITY = 0.48;

interface Rgba {
  r: number;
  g: number;
  b: number;
  a: number;
}

function parseColor(text: string): Rgba | null {
  const value = text.trim();
  const hex = /^#([0-9a-f]{6})$/i.exec(value);
  if (hex) {
    const n = Number.parseInt(hex[1]!, 16);
    return { r: (n >> 16) & 255, g: (n >> 8) & 255, b: n & 255, a: 1 };
  }
  const fn = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/i.exec(value);
  if (!fn) return null;
  return { r: Number(fn[1]), g: Number(fn[2]), b: Number(fn[3]), a: fn[4] === undefined ? 1 : Number(fn[4]) };
}

const clampByte = (v: number): number => Math.max(0, Math.min(255, Math.round(v)));

/** A colour as CSS `saturate(s)` and then `opacity(alpha)` would show it; unknown forms stay as they are. */
export function fadeColor(text: string, saturation: number, alpha: number): string {
  const c = parseColor(text);
  if (!c) return text;
  const s = saturation;
  // The luminance-preserving matrix of the CSS filter specification.
  const r = (0.213 + 0.787 * s) * c.r + (0.715 - 0.715 * s) * c.g + (0.072 - 0.072 * s) * c.b;
  const g = (0.213 - 0.213 * s) * c.r + (0.715 + 0.285 * s) * c.g + (0.072 - 0.072 * s) * c.b;
  const b = (0.213 - 0.213 * s) * c.r + (0.715 - 0.715 * s) * c.g + (0.072 + 0.928 * s) * c.b;
  return `rgba(${clampByte(r)}, ${clampByte(g)}, ${clampByte(b)}, ${Math.round(c.a * alpha * 1000) / 1000})`;
}

/** The paint colours of a completed block: desaturated and faded. */
export function completedBlockStyle(style: BlockStyle): BlockStyle {
  const fade = (color: string) => fadeColor(color, COMPLETED_SATURATION, COMPLETED_OPACITY);
  return { background: fade(style.background), border: fade(style.border), accent: fade(style.accent), primary: fade(style.primary), secondary: fade(style.secondary) };
}
