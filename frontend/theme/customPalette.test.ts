import { beforeEach, describe, expect, it } from 'vitest';
import { useI18nStore } from '../i18n';
import {
  contrastRatio,
  deriveThemeVariables,
  exportThemeJson,
  mixColors,
  parseThemeJson,
  readableTextColor,
  relativeLuminance,
  sanitizePalette,
} from './customPalette';

describe('colour functions', () => {
  it.each([
    ['#000000', '#FFFFFF', 0.5, '#808080'],
    ['#5A4FD8', '#000000', 0.12, '#4F46BE'],
    ['#000000', '#FFFFFF', 2, '#FFFFFF'],
    ['#000000', '#FFFFFF', -1, '#000000'],
    ['nonsense', '#FFFFFF', 1, '#FFFFFF'],
    ['nonsense', '#FFFFFF', 0, '#000000'],
    // 0 + 255 × 0.002 = 0.51 rounds half up to 1.
    ['#000000', '#FFFFFF', 0.002, '#010101'],
  ])('mixColors(%s, %s, %d) is %s', (a, b, t, expected) => {
    expect(mixColors(a, b, t)).toBe(expected);
  });

  it.each([
    ['#F5A524', '#16171A'],
    ['#5A4FD8', '#FFFFFF'],
    ['#FFFFFF', '#16171A'],
    ['#000000', '#FFFFFF'],
  ])('readableTextColor(%s) is %s', (background, expected) => {
    expect(readableTextColor(background)).toBe(expected);
  });

  it('computes WCAG luminance and contrast', () => {
    expect(relativeLuminance('#FFFFFF')).toBeCloseTo(1, 10);
    expect(relativeLuminance('#000000')).toBe(0);
    expect(contrastRatio('#FFFFFF', '#000000')).toBeCloseTo(21, 10);
    expect(contrastRatio('#000000', '#FFFFFF')).toBeCloseTo(21, 10);
  });
});

describe('deriveThemeVariables', () => {
  it('derives only the seven accent variables from a light accent, and nothing for an empty palette', () => {
    expect(deriveThemeVariables('light', { accent: '#2F6FED' })).toEqual({
      '--accent': '#2F6FED',
      '--accent-hover': mixColors('#2F6FED', '#000000', 0.12),
      '--accent-strong': mixColors('#2F6FED', '#000000', 0.22),
      '--accent-soft': 'rgba(47,111,237,0.1)',
      '--accent-muted': 'rgba(47,111,237,0.22)',
      '--focus-ring': '0 0 0 2px var(--canvas), 0 0 0 4px rgba(47,111,237,0.45)',
      '--on-accent': '#FFFFFF',
    });
    expect(deriveThemeVariables('dark', {})).toEqual({});
  });

  it('uses the dark-mode mixes and alphas', () => {
    const vars = deriveThemeVariables('dark', { accent: '#F5A524' });
    expect(vars['--accent-hover']).toBe(mixColors('#F5A524', '#FFFFFF', 0.14));
    expect(vars['--accent-strong']).toBe(mixColors('#F5A524', '#FFFFFF', 0.25));
    expect(vars['--accent-soft']).toBe('rgba(245,165,36,0.16)');
    expect(vars['--accent-muted']).toBe('rgba(245,165,36,0.32)');
    expect(vars['--focus-ring']).toBe('0 0 0 2px var(--canvas), 0 0 0 4px rgba(245,165,36,0.55)');
    expect(vars['--on-accent']).toBe('#16171A');
  });

  it('derives surfaces, texts and borders from a custom light text over the default canvas', () => {
    const T = '#202040';
    const C = '#FFFFFF';
    expect(deriveThemeVariables('light', { text: T })).toEqual({
      '--surface-subtle': mixColors(C, T, 0.04),
      '--surface-hover': mixColors(C, T, 0.07),
      '--surface-inset': mixColors(C, T, 0.02),
      '--text-primary': T,
      '--text-secondary': mixColors(T, C, 0.36),
      '--text-muted': mixColors(T, C, 0.58),
      '--border-hairline': '#E6E7EB',
      '--border-strong': mixColors('#E6E7EB', T, 0.16),
    });
  });

  it('takes the surface as the base when it is customised, and a dark canvas leaves the inset at the canvas', () => {
    const vars = deriveThemeVariables('light', { canvas: '#101010', surface: '#303030' });
    const T = '#16171A';
    expect(vars['--surface-subtle']).toBe(mixColors('#303030', T, 0.06));
    expect(vars['--surface-hover']).toBe(mixColors('#303030', T, 0.1));
    expect(vars['--surface-inset']).toBe('#101010');
    expect(vars['--canvas']).toBe('#101010');
    expect(vars['--surface']).toBe('#303030');
    expect(vars['--border-hairline']).toBeUndefined();
  });

  it.each([
    ['sidebar', '--sidebar'],
    ['priorityHigh', '--priority-high'],
    ['priorityMedium', '--priority-medium'],
    ['priorityLow', '--priority-low'],
    ['priorityNone', '--priority-none'],
  ] as const)('a custom %s sets only %s', (slot, name) => {
    expect(deriveThemeVariables('dark', { [slot]: '#123456' })).toEqual({ [name]: '#123456' });
  });
});

describe('theme file', () => {
  beforeEach(() => useI18nStore.setState({ locale: 'en-US' }));

  it('exports in a fixed key order with slots in slot order', () => {
    const text = exportThemeJson({ version: 1, light: { text: '#111111', accent: '#222222' }, dark: {} });
    expect(text).toBe('{\n  "app": "tovimar-theme",\n  "version": 1,\n  "light": {\n    "accent": "#222222",\n    "text": "#111111"\n  },\n  "dark": {}\n}');
    expect(parseThemeJson(text)).toEqual({ ok: true, theme: { version: 1, light: { accent: '#222222', text: '#111111' }, dark: {} } });
  });

  it.each([
    ['{', { key: 'settings.themeImport.invalidJson' }],
    ['[]', { key: 'settings.themeImport.objectRequired' }],
    ['"text"', { key: 'settings.themeImport.objectRequired' }],
    ['null', { key: 'settings.themeImport.objectRequired' }],
    ['{"light": null}', { key: 'settings.themeImport.invalidPalette', params: { mode: 'light' } }],
    ['{"light": {}, "dark": []}', { key: 'settings.themeImport.invalidPalette', params: { mode: 'dark' } }],
    ['{"light": {"accent": "blue"}}', { key: 'settings.themeImport.invalidColor', params: { mode: 'Light', color: 'Accent color' } }],
    ['{"dark": {"text": "#12", "accent": "x"}}', { key: 'settings.themeImport.invalidColor', params: { mode: 'Dark', color: 'Accent color' } }],
    ['{"light": {"shadow": "blue"}}', { key: 'settings.themeImport.empty' }],
    ['{"app": "tovimar-theme"}', { key: 'settings.themeImport.empty' }],
  ])('parseThemeJson(%s) fails with %j', (text, expected) => {
    expect(parseThemeJson(text)).toEqual({ ok: false, ...expected });
  });

  it('names the colour in the current language', () => {
    useI18nStore.setState({ locale: 'zh-CN' });
    expect(parseThemeJson('{"light": {"canvas": 1}}')).toMatchObject({ params: { mode: '浅色', color: '主画布背景' } });
  });

  it('keeps valid colours normalised, ignores unknown keys, and does not check app or version', () => {
    expect(parseThemeJson('{"app": "other", "version": 9, "dark": {"accent": "abc", "glow": "#fff"}}')).toEqual({
      ok: true,
      theme: { version: 1, light: {}, dark: { accent: '#AABBCC' } },
    });
  });

  it('sanitises stored palettes: unknown slots and invalid colours dropped', () => {
    expect(sanitizePalette({ accent: '#abc', text: 'red', __proto__: { canvas: '#fff' }, glow: '#123456' })).toEqual({ accent: '#AABBCC' });
    expect(sanitizePalette(['#abc'])).toEqual({});
  });
});
