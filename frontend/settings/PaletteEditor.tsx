// The custom palette editor of one mode: accent presets, the ten colour slots, reset, and the
// theme file through the clipboard or the import panel.

import { useId, useState } from 'react';
import { Check, ChevronDown } from 'lucide-react';
import { useI18n, type MessageKey } from '../i18n';
import type { ResolvedTheme } from '../theme/appearanceStore';
import {
  coreSlots,
  defaultPalettes,
  exportThemeJson,
  prioritySlots,
  resolvedPalette,
  themePresets,
  themeSlotLabels,
  type ThemeSlot,
} from '../theme/customPalette';
import { useCustomThemeStore } from '../theme/paletteStore';
import { normalizeHexColor } from '../theme/colors';

const IMPORT_PLACEHOLDER = '{"light":{"accent":"#2F6FED"},"dark":{"accent":"#6EA2FF"}}';

const modeNames: Record<ResolvedTheme, MessageKey> = {
  light: 'settings.colors.lightPalette',
  dark: 'settings.colors.darkPalette',
};

const smallButton =
  'rounded-lg border border-(--border-strong) px-3 py-1.5 text-sm text-(--text-primary) hover:bg-(--surface-hover) disabled:opacity-50';

/** One slot: a colour picker and a hex field that applies each valid colour as it is typed. */
export function ColorSlotInput({ mode, themeKey }: { mode: ResolvedTheme; themeKey: ThemeSlot }) {
  const { t } = useI18n();
  const custom = useCustomThemeStore((state) => state.theme[mode][themeKey]);
  const setColor = useCustomThemeStore((state) => state.setColor);
  const color = custom ?? defaultPalettes[mode][themeKey];
  // The typed text while the field is being edited; null shows the slot's colour.
  const [typed, setTyped] = useState<string | null>(null);
  const invalid = typed !== null && normalizeHexColor(typed) === null;
  const labelId = useId();
  const fieldId = useId();
  return (
    <div className="flex items-center gap-3 py-1">
      <input
        type="color"
        aria-labelledby={labelId}
        value={color.toLowerCase()}
        onChange={(event) => setColor(mode, themeKey, event.target.value)}
        className="size-8 shrink-0 cursor-pointer rounded-md border border-(--border-hairline) bg-transparent p-0.5"
      />
      <label id={labelId} htmlFor={fieldId} className="min-w-0 flex-1 truncate text-sm text-(--text-primary)">
        {t(themeSlotLabels[themeKey])}
      </label>
      <input
        id={fieldId}
        type="text"
        maxLength={7}
        spellCheck={false}
        autoComplete="off"
        aria-invalid={invalid}
        value={typed ?? color.toUpperCase()}
        onChange={(event) => {
          setTyped(event.target.value);
          const next = normalizeHexColor(event.target.value);
          if (next) setColor(mode, themeKey, next);
        }}
        onBlur={() => setTyped(null)}
        className={`font-mono-num w-24 rounded-lg border bg-(--surface) px-2 py-1 text-sm uppercase ${
          invalid ? 'border-(--priority-high) text-(--priority-high)' : 'border-(--border-strong) text-(--text-primary)'
        }`}
      />
    </div>
  );
}

export function PaletteEditor({ mode, notify }: { mode: ResolvedTheme; notify: (text: string) => void }) {
  const { t } = useI18n();
  const theme = useCustomThemeStore((state) => state.theme);
  const applyPreset = useCustomThemeStore((state) => state.applyPreset);
  const resetMode = useCustomThemeStore((state) => state.resetMode);
  const importJson = useCustomThemeStore((state) => state.importJson);
  const [advanced, setAdvanced] = useState(false);
  const [importOpen, setImportOpen] = useState(false);
  const [importText, setImportText] = useState('');
  const [importError, setImportError] = useState('');
  const accent = resolvedPalette(mode, theme[mode]).accent;
  const modeName = t(modeNames[mode]);
  const advancedId = useId();
  const jsonId = useId();

  const copy = async () => {
    const text = exportThemeJson(theme);
    try {
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(text);
      notify(t('settings.colors.copied'));
    } catch {
      // Without a clipboard the text is shown for copying by hand.
      setImportText(text);
      setImportError('');
      setImportOpen(true);
      notify(t('settings.colors.copyFailed'));
    }
  };

  const runImport = () => {
    const result = importJson(importText);
    if (result.ok) {
      setImportText('');
      setImportError('');
      setImportOpen(false);
      notify(t('settings.colors.imported'));
    } else {
      setImportError(t(result.key, result.params));
    }
  };

  return (
    <div className="mt-4 flex flex-col gap-4 border-t border-(--border-hairline) pt-4">
      <div role="group" aria-labelledby={`${advancedId}-presets`}>
        <p id={`${advancedId}-presets`} className="mb-2 text-sm text-(--text-secondary)">
          {t('settings.colors.presets')}
        </p>
        <div className="flex flex-wrap gap-2">
          {themePresets.map((preset) => {
            const swatch = preset[mode];
            const on = swatch.toUpperCase() === accent.toUpperCase();
            return (
              <button
                key={preset.id}
                type="button"
                aria-pressed={on}
                onClick={() => applyPreset(preset.id)}
                className={`flex items-center gap-2 rounded-lg border px-2.5 py-1.5 text-sm ${
                  on ? 'border-(--accent) bg-(--accent-soft) text-(--text-primary)' : 'border-(--border-strong) text-(--text-primary)'
                }`}
              >
                <span aria-hidden="true" className="flex size-4 items-center justify-center rounded-full" style={{ backgroundColor: swatch }}>
                  {on ? <Check className="size-3 text-white" strokeWidth={3} /> : null}
                </span>
                {t(preset.label)}
              </button>
            );
          })}
        </div>
      </div>

      <div role="group" aria-labelledby={`${advancedId}-core`}>
        <p id={`${advancedId}-core`} className="mb-1 flex flex-wrap items-baseline justify-between gap-2 text-sm text-(--text-secondary)">
          <span>{t('settings.colors.core')}</span>
          <span className="text-xs text-(--text-muted)">{t('settings.colors.editing', { mode: modeName })}</span>
        </p>
        {coreSlots.map((slot) => (
          <ColorSlotInput key={`${mode}-${slot}`} mode={mode} themeKey={slot} />
        ))}
      </div>

      <div>
        <button
          type="button"
          aria-expanded={advanced}
          aria-controls={advancedId}
          onClick={() => setAdvanced((open) => !open)}
          className="flex items-center gap-1 text-sm text-(--text-secondary) hover:text-(--text-primary)"
        >
          <ChevronDown aria-hidden="true" className={`size-4 transition-transform ${advanced ? 'rotate-180' : ''}`} />
          {t('settings.colors.advanced')}
        </button>
        {advanced ? (
          <div id={advancedId} className="mt-1">
            {prioritySlots.map((slot) => (
              <ColorSlotInput key={`${mode}-${slot}`} mode={mode} themeKey={slot} />
            ))}
          </div>
        ) : null}
      </div>

      <div className="flex flex-wrap gap-2">
        <button
          type="button"
          className={smallButton}
          disabled={Object.keys(theme[mode]).length === 0}
          onClick={() => {
            resetMode(mode);
            notify(t('settings.colors.restored', { mode: modeName }));
          }}
        >
          {t('settings.colors.reset')}
        </button>
        <button type="button" className={smallButton} onClick={() => void copy()}>
          {t('settings.colors.copy')}
        </button>
        <button
          type="button"
          className={smallButton}
          aria-expanded={importOpen}
          onClick={() => {
            setImportOpen((open) => !open);
            setImportError('');
          }}
        >
          {t('settings.colors.paste')}
        </button>
      </div>

      {importOpen ? (
        <div className="flex flex-col gap-2">
          <label htmlFor={jsonId} className="text-sm text-(--text-secondary)">
            {t('settings.colors.json')}
          </label>
          <textarea
            id={jsonId}
            rows={6}
            spellCheck={false}
            placeholder={IMPORT_PLACEHOLDER}
            value={importText}
            onChange={(event) => setImportText(event.target.value)}
            className="font-mono-num w-full rounded-lg border border-(--border-strong) bg-(--surface) p-2 text-xs text-(--text-primary)"
          />
          {importError ? (
            <p role="alert" className="text-sm text-(--priority-high)">
              {importError}
            </p>
          ) : null}
          <button
            type="button"
            className="self-start rounded-lg bg-(--accent) px-3 py-1.5 text-sm text-(--on-accent) disabled:opacity-60"
            disabled={importText.trim() === ''}
            onClick={runImport}
          >
            {t('settings.colors.import')}
          </button>
        </div>
      ) : null}

      <p className="text-xs text-(--text-muted)">{t('settings.colors.paletteDefaults', { color: defaultPalettes[mode].accent })}</p>
    </div>
  );
}
