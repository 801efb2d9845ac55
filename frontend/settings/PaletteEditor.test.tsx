// @vitest-environment jsdom
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useI18nStore } from '../i18n';
import { emptyTheme, exportThemeJson } from '../theme/customPalette';
import { useCustomThemeStore } from '../theme/paletteStore';
import { HAPTICS_KEY, readHapticsEnabled, setHapticsEnabled } from '../data/devicePreferences';
import { PaletteEditor } from './PaletteEditor';

const theme = () => useCustomThemeStore.getState().theme;

function renderEditor(mode: 'light' | 'dark' = 'light') {
  const notify = vi.fn();
  render(<PaletteEditor mode={mode} notify={notify} />);
  return { notify, u: userEvent.setup() };
}

beforeEach(() => {
  localStorage.clear();
  act(() => {
    useI18nStore.setState({ locale: 'en-US' });
    useCustomThemeStore.setState({ scope: null, theme: emptyTheme(), updatedAt: null, editCount: 0 });
  });
});

describe('PaletteEditor', () => {
  it('presses the preset matching this mode\u2019s accent and applies a preset to both modes', async () => {
    const { u } = renderEditor('dark');
    expect(screen.getByRole('button', { name: 'Tovimar indigo' }).getAttribute('aria-pressed')).toBe('true');
    await u.click(screen.getByRole('button', { name: 'Rose' }));
    expect(theme()).toEqual({ version: 1, light: { accent: '#D6336C' }, dark: { accent: '#FF7A9E' } });
    expect(screen.getByRole('button', { name: 'Rose' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('button', { name: 'Tovimar indigo' }).getAttribute('aria-pressed')).toBe('false');
  });

  it('applies each valid typed colour at once, marks invalid text, and shows the slot\u2019s colour on leaving', async () => {
    const { u } = renderEditor();
    const field = screen.getByRole('textbox', { name: 'Main background' }) as HTMLInputElement;
    expect(field.value).toBe('#FFFFFF');
    await u.clear(field);
    await u.type(field, '#12');
    // "#12" is not a colour; "#1" before it was not either, and nothing was applied.
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(theme().light.canvas).toBeUndefined();
    await u.type(field, '3');
    expect(field.getAttribute('aria-invalid')).toBe('false');
    expect(theme().light.canvas).toBe('#112233');
    await u.type(field, '4');
    expect(field.value).toBe('#1234');
    await u.tab();
    expect(field.value).toBe('#112233');
    expect(theme().light.canvas).toBe('#112233');
    expect(theme().dark).toEqual({});
  });

  it('shows the priority slots behind the disclosure', async () => {
    const { u } = renderEditor();
    expect(screen.queryByRole('textbox', { name: 'High priority' })).toBeNull();
    await u.click(screen.getByRole('button', { name: 'Advanced priority colors' }));
    for (const name of ['High priority', 'Medium priority', 'Low priority', 'No priority']) expect(screen.getByRole('textbox', { name })).toBeTruthy();
  });

  it('restores only this mode\u2019s defaults, and only when it has custom colours', async () => {
    const { u, notify } = renderEditor('dark');
    const reset = screen.getByRole('button', { name: 'Restore default colors' }) as HTMLButtonElement;
    expect(reset.disabled).toBe(true);
    act(() => {
      useCustomThemeStore.getState().setColor('light', 'text', '#111111');
      useCustomThemeStore.getState().setColor('dark', 'text', '#EEEEEE');
    });
    await u.click(reset);
    expect(theme()).toEqual({ version: 1, light: { text: '#111111' }, dark: {} });
    expect(notify).toHaveBeenCalledWith('Restored the default dark theme colors.');
    expect(reset.disabled).toBe(true);
  });

  it.each([
    ['works', true],
    ['fails', false],
  ])('copies the theme JSON when the clipboard %s', async (_, works) => {
    act(() => useCustomThemeStore.getState().applyPreset('teal'));
    const writeText = vi.fn(() => (works ? Promise.resolve() : Promise.reject(new Error('denied'))));
    const { u, notify } = renderEditor();
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText } });
    await u.click(screen.getByRole('button', { name: 'Copy theme JSON' }));
    expect(writeText).toHaveBeenCalledWith(exportThemeJson(theme()));
    if (works) {
      expect(notify).toHaveBeenCalledWith('Theme JSON copied to your clipboard.');
      expect(screen.queryByRole('textbox', { name: 'Theme JSON' })).toBeNull();
    } else {
      expect(notify).toHaveBeenCalledWith("Couldn't access the clipboard. Copy the JSON below manually.");
      expect((screen.getByRole('textbox', { name: 'Theme JSON' }) as HTMLTextAreaElement).value).toBe(exportThemeJson(theme()));
    }
  });

  it('imports a dark-only theme, and shows the parser\u2019s message without changing anything', async () => {
    act(() => useCustomThemeStore.getState().setColor('light', 'accent', '#2F6FED'));
    const { u, notify } = renderEditor();
    await u.click(screen.getByRole('button', { name: 'Import from JSON' }));
    const area = screen.getByRole('textbox', { name: 'Theme JSON' });
    const importButton = screen.getByRole('button', { name: 'Import theme' }) as HTMLButtonElement;
    expect(importButton.disabled).toBe(true);
    await u.type(area, 'not json');
    await u.click(importButton);
    expect(screen.getByRole('alert').textContent).toBe('Enter valid JSON and try again.');
    expect(theme().light).toEqual({ accent: '#2F6FED' });
    await u.clear(area);
    await u.click(area);
    await u.paste('{"dark": {"accent": "#00FF00", "canvas": "000"}}');
    await u.click(importButton);
    expect(theme()).toEqual({ version: 1, light: { accent: '#2F6FED' }, dark: { accent: '#00FF00', canvas: '#000000' } });
    expect(notify).toHaveBeenCalledWith('Theme imported.');
    expect(screen.queryByRole('textbox', { name: 'Theme JSON' })).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('haptics switch storage', () => {
  it('is on when absent, stores the choice and tells this window', () => {
    expect(readHapticsEnabled()).toBe(true);
    const heard = vi.fn();
    window.addEventListener('tovimar:haptics-pref', heard);
    setHapticsEnabled(false);
    expect(localStorage.getItem(HAPTICS_KEY)).toBe('false');
    expect(readHapticsEnabled()).toBe(false);
    expect(heard).toHaveBeenCalledTimes(1);
    window.removeEventListener('tovimar:haptics-pref', heard);
  });
});
