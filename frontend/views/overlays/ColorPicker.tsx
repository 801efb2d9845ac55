// The colour choice of the tag, list and habit editors: a quick row of swatches and a popover
// with named palettes, the system colour chooser and the recent custom colours.

import { Check, Plus } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../i18n';
import { isCustomColor, namedPalettes, placePopover, quickColors, readRecentColors, rememberRecentColor } from './recentColors';
import { isHexColor, normalizeHex } from '../../theme/colors';
import { DEFAULT_PICK_COLOR } from '../workspace/colors';

export interface ColorPickerProps {
  value: string;
  onChange: (color: string) => void;
  label?: string;
}

const moreGradient = `conic-gradient(${[...quickColors, quickColors[0]].join(', ')})`;

function ringStyle(color: string): React.CSSProperties {
  return { boxShadow: `0 0 0 2px #FFFFFF, 0 0 0 4px ${color}` };
}

function Swatch({ color, selected, size, onPick }: { color: string; selected: boolean; size: number; onPick: (color: string) => void }) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      aria-label={t('settings.colorPicker.choose', { color })}
      aria-pressed={selected}
      className="inline-flex shrink-0 items-center justify-center rounded-full text-white"
      style={{ width: size, height: size, backgroundColor: color, ...(selected ? ringStyle(color) : {}) }}
      onClick={() => onPick(color)}
    >
      {selected ? <Check size={size / 2} strokeWidth={3} aria-hidden="true" /> : null}
    </button>
  );
}

export function ColorPicker({ value, onChange, label }: ColorPickerProps) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const [recent, setRecent] = useState<string[]>(readRecentColors);
  const [place, setPlace] = useState<{ left: number; top: number; width: number; maxHeight: number } | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const popoverRef = useRef<HTMLDivElement>(null);
  const valueRef = useRef(value);
  useEffect(() => {
    valueRef.current = value;
  });
  const lower = value.toLowerCase();
  const isQuick = quickColors.some((c) => c.toLowerCase() === lower);
  const current = normalizeHex(value, DEFAULT_PICK_COLOR);

  const close = useCallback(() => {
    setOpen(false);
    if (isCustomColor(valueRef.current)) setRecent(rememberRecentColor(valueRef.current));
  }, []);

  const reposition = useCallback(() => {
    const button = buttonRef.current;
    if (!button) return;
    const rect = button.getBoundingClientRect();
    const measured = popoverRef.current?.offsetHeight || 340;
    setPlace(placePopover(rect, { width: 280, height: measured }, { width: window.innerWidth, height: window.innerHeight }));
  }, []);

  useLayoutEffect(() => {
    if (!open) return undefined;
    reposition();
    window.addEventListener('resize', reposition);
    window.addEventListener('scroll', reposition, true);
    const onKey = (event: KeyboardEvent): void => {
      if (event.key !== 'Escape') return;
      // Consumed here, so the sheet around the picker stays open.
      event.preventDefault();
      event.stopPropagation();
      close();
    };
    const onPointer = (event: PointerEvent): void => {
      const target = event.target as Node;
      if (buttonRef.current?.contains(target) || popoverRef.current?.contains(target)) return;
      close();
    };
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('pointerdown', onPointer, true);
    return () => {
      window.removeEventListener('resize', reposition);
      window.removeEventListener('scroll', reposition, true);
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('pointerdown', onPointer, true);
    };
  }, [open, reposition, close]);

  const customRow = isCustomColor(value) && !recent.some((c) => c.toLowerCase() === lower) ? [value, ...recent] : recent;
  const systemStart = isHexColor(value) ? value.toLowerCase() : DEFAULT_PICK_COLOR.toLowerCase();

  return (
    <div role="group" aria-label={label ?? t('settings.colorPicker.color')} className="flex flex-wrap items-center gap-2.5 p-1">
      {quickColors.map((color) => (
        <Swatch key={color} color={color} size={28} selected={color.toLowerCase() === lower} onPick={onChange} />
      ))}
      <button
        ref={buttonRef}
        type="button"
        aria-label={t('settings.colorPicker.more')}
        aria-expanded={open}
        aria-haspopup="dialog"
        className="inline-flex h-7 w-7 items-center justify-center rounded-full text-white"
        style={{ backgroundImage: moreGradient, ...(!isQuick ? ringStyle(current) : {}) }}
        onClick={() => (open ? close() : setOpen(true))}
      >
        {!isQuick ? <Check size={14} strokeWidth={3} aria-hidden="true" /> : null}
      </button>
      {open
        ? createPortal(
            <div
              ref={popoverRef}
              role="dialog"
              aria-label={t('settings.colorPicker.more')}
              className="fixed z-[70] overflow-y-auto rounded-(--radius-card) border border-(--border-hairline) bg-(--surface) p-3 text-(--text-primary) shadow-[var(--card-shadow)]"
              style={place ? { left: place.left, top: place.top, width: place.width, maxHeight: place.maxHeight } : { visibility: 'hidden', width: 280 }}
            >
              {namedPalettes.map((palette) => (
                <div key={palette.name} className="mb-3">
                  <p className="mb-1.5 text-xs font-medium text-(--text-secondary)">{t(palette.name)}</p>
                  <div className="flex flex-wrap gap-2">
                    {palette.colors.map((color) => (
                      <Swatch key={color} color={color} size={24} selected={color.toLowerCase() === lower} onPick={onChange} />
                    ))}
                  </div>
                </div>
              ))}
              <p className="mb-1.5 text-xs font-medium text-(--text-secondary)">{t('settings.colorPicker.custom')}</p>
              <div className="flex flex-wrap items-center gap-2">
                <label
                  className="relative inline-flex h-6 w-6 cursor-pointer items-center justify-center rounded-full border border-dashed border-(--border-strong) text-(--text-secondary)"
                  title={t('settings.colorPicker.chooseCustom')}
                >
                  <Plus size={14} aria-hidden="true" />
                  <input
                    type="color"
                    aria-label={t('settings.colorPicker.chooseCustom')}
                    className="absolute inset-0 cursor-pointer opacity-0"
                    defaultValue={systemStart}
                    onChange={(event) => {
                      const chosen = event.target.value;
                      if (isHexColor(chosen)) onChange(chosen.toUpperCase());
                    }}
                  />
                </label>
                {customRow.map((color) => (
                  <Swatch key={color} color={normalizeHex(color, DEFAULT_PICK_COLOR)} size={24} selected={color.toLowerCase() === lower} onPick={onChange} />
                ))}
              </div>
            </div>,
            document.body,
          )
        : null}
    </div>
  );
}
