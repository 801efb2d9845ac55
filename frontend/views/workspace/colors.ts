// Colour rules shared by the task rows and the calendar: colours from records normalised before
// they reach a style, the fallback colour of a tag without its own, alpha and the block paint.

import type { MessageKey } from '../../i18n';
import { hexToRgb, type Rgb } from '../../theme/colors';

export const UNTAGGED_GREY = '#8A94A6';
export const LIST_FALLBACK_COLOR = '#5E8BC7';
export const INBOX_COLOR = '#5A4FD8';
export const TAG_CHIP_FALLBACK = '#8F959E';
/** The colour a picker starts from when it is given none. */
export const DEFAULT_PICK_COLOR = '#5A4FD8';

export const tagFallbackColors: readonly string[] = Object.freeze([
  '#809987',
  '#B78B78',
  '#788DAB',
  '#B49B70',
  '#9A88A4',
  '#6E9D9B',
  '#AF777D',
  '#88916F',
]);

/** The tag's own colour when it has one, else a fallback chosen from its id. */
export function tagColorFallback(tagId: string, colorHex: string | null | undefined): string {
  if (colorHex) return colorHex;
  let sum = 0;
  for (let i = 0; i < tagId.length; i += 1) sum += tagId.charCodeAt(i);
  return tagFallbackColors[sum % tagFallbackColors.length] as string;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** "rgba(r, g, b, a)" with the alpha clamped to 0..1 and two decimals. */
export function withAlpha(color: string, alpha: number): string {
  const { r, g, b } = hexToRgb(color);
  const a = clamp(Number.isFinite(alpha) ? alpha : 1, 0, 1);
  return `rgba(${r}, ${g}, ${b}, ${a.toFixed(2)})`;
}

function rgbToHsl({ r, g, b }: Rgb): { h: number; s: number; l: number } {
  const rn = r / 255;
  const gn = g / 255;
  const bn = b / 255;
  const max = Math.max(rn, gn, bn);
  const min = Math.min(rn, gn, bn);
  const l = (max + min) / 2;
  if (max === min) return { h: 0, s: 0, l };
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h: number;
  if (max === rn) h = (gn - bn) / d + (gn < bn ? 6 : 0);
  else if (max === gn) h = (bn - rn) / d + 2;
  else h = (rn - gn) / d + 4;
  return { h: h / 6, s, l };
}

function hslToRgb(h: number, s: number, l: number): Rgb {
  if (s === 0) {
    const v = Math.round(l * 255);
    return { r: v, g: v, b: v };
  }
  const hue = (p: number, q: number, t: number): number => {
    let x = t;
    if (x < 0) x += 1;
    if (x > 1) x -= 1;
    if (x < 1 / 6) return p + (q - p) * 6 * x;
    if (x < 1 / 2) return q;
    if (x < 2 / 3) return p + (q - p) * (2 / 3 - x) * 6;
    return p;
  };
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  return {
    r: Math.round(hue(p, q, h + 1 / 3) * 255),
    g: Math.round(hue(p, q, h) * 255),
    b: Math.round(hue(p, q, h - 1 / 3) * 255),
  };
}

const rgbText = ({ r, g, b }: Rgb): string => `rgb(${r}, ${g}, ${b})`;
const rgbaText = ({ r, g, b }: Rgb, a: number): string => `rgba(${r}, ${g}, ${b}, ${a.toFixed(2)})`;

export interface BlockStyle {
  background: string;
  border: string;
  accent: string;
  primary: string;
  secondary: string;
}

const untaggedDark: BlockStyle = Object.freeze({
  background: 'rgba(42, 44, 48, 0.94)',
  border: 'rgba(138, 148, 166, 0.30)',
  accent: '#8A94A6',
  primary: '#E4E7EC',
  secondary: 'rgba(228, 231, 236, 0.72)',
});

const untaggedLight: BlockStyle = Object.freeze({
  background: '#F2F4F7',
  border: 'rgba(138, 148, 166, 0.30)',
  accent: '#8A94A6',
  primary: '#16171A',
  secondary: 'rgba(31, 35, 41, 0.70)',
});

/** The five paint colours of a block of one colour and opacity on a dark or light surface. */
export function blockStyle(color: string, opacity: number, dark: boolean): BlockStyle {
  if (String(color).trim().toUpperCase() === UNTAGGED_GREY) return { ...(dark ? untaggedDark : untaggedLight) };
  const r = clamp(Number.isFinite(opacity) ? opacity : 1, 0.15, 1);
  const rgb = hexToRgb(color);
  const { h, s } = rgbToHsl(rgb);
  const mix = (w: number, base: Rgb): Rgb => ({
    r: Math.round(rgb.r * w + base.r * (1 - w)),
    g: Math.round(rgb.g * w + base.g * (1 - w)),
    b: Math.round(rgb.b * w + base.b * (1 - w)),
  });
  if (dark) {
    const w = 0.28 + r * 0.22;
    const accent = hslToRgb(h, clamp(s, 0.45, 0.82), 0.68);
    const text = hslToRgb(h, Math.min(0.35, s * 0.5), 0.94);
    return {
      background: rgbaText(mix(w, { r: 36, g: 35, b: 33 }), Math.min(0.96, 0.58 + r * 0.36)),
      border: rgbaText(accent, 0.26),
      accent: rgbText(accent),
      primary: rgbText(text),
      secondary: rgbaText(text, 0.76),
    };
  }
  const w = 0.16 + r * 0.22;
  const accent = hslToRgb(h, clamp(s, 0.42, 0.84), 0.58);
  const text = hslToRgb(h, clamp(s * 0.85, 0.32, 0.68), 0.25);
  return {
    background: rgbaText(mix(w, { r: 255, g: 255, b: 255 }), Math.min(0.98, 0.56 + r * 0.42)),
    border: rgbaText(accent, 0.24),
    accent: rgbText(accent),
    primary: rgbText(text),
    secondary: rgbaText(text, 0.74),
  };
}

export interface RecommendedPalette {
  id: 'airy' | 'morandi' | 'glacier' | 'cream';
  nameKey: MessageKey;
  preview: readonly string[];
  tagColors: Readonly<Record<string, string>>;
}

const paletteTagKeys = ['#课程', '#论文实验', '#系统开发', '#组会', '#健身', '#农历提醒', '#论文修改', '#课程作业'] as const;

function palette(id: RecommendedPalette['id'], nameKey: MessageKey, preview: string, colors: string): RecommendedPalette {
  const values = colors.split(' ');
  return Object.freeze({
    id,
    nameKey,
    preview: Object.freeze(preview.split(' ')),
    tagColors: Object.freeze(Object.fromEntries(paletteTagKeys.map((key, i) => [key, values[i] as string]))),
  });
}

/** The four recommended tag palettes of the colour panel, in order. */
export const recommendedPalettes: readonly RecommendedPalette[] = Object.freeze([
  palette('airy', 'calendar.paletteJapan', '#5A4FD8 #2DBE60 #8B5CF6 #F59E0B #E54D42', '#5A4FD8 #8B5CF6 #2DBE60 #E54D42 #F59E0B #DE82A8 #8B5CF6 #5A4FD8'),
  palette('morandi', 'calendar.paletteMorandi', '#6B8FB8 #6FA68C #9587B8 #DDA368 #D17E7A', '#6B8FB8 #9587B8 #6FA68C #D17E7A #DDA368 #C48A9B #9587B8 #6B8FB8'),
  palette('glacier', 'calendar.paletteGlacier', '#4E8AE6 #45A9C4 #6F7EE0 #58AD94 #7E8FA8', '#4E8AE6 #6F7EE0 #58AD94 #7E8FA8 #65A8C4 #8E88CC #6F7EE0 #4E8AE6'),
  palette('cream', 'calendar.paletteCream', '#EC975A #E37E8B #84BA74 #DBA94E #6EA8AD', '#6EA8AD #9B89D6 #84BA74 #E37E8B #EC975A #DC8BA8 #9B89D6 #6EA8AD'),
]);

/** The colour each tag key gets from a palette: its own entry, else the preview colour at its position modulo 5. */
export function paletteAssignments(choice: RecommendedPalette, tagKeys: readonly string[]): [string, string][] {
  return tagKeys.map((key, index) => [
    key,
    Object.hasOwn(choice.tagColors, key) ? (choice.tagColors[key] as string) : (choice.preview[index % choice.preview.length] as string),
  ]);
}

/** A palette is applied when there is a tag and every tag already has its assigned colour. */
export function isPaletteApplied(choice: RecommendedPalette, tags: readonly { key: string; color: string | null }[]): boolean {
  if (tags.length === 0) return false;
  const assigned = paletteAssignments(
    choice,
    tags.map((tag) => tag.key),
  );
  return assigned.every(([, color], i) => (tags[i]?.color ?? '').toLowerCase() === color.toLowerCase());
}
