// The focus timer's dial: a progress arc for a pomodoro, sixty ticks for a stopwatch, the status
// and time in the centre, and for an idle pomodoro a custom length field and the presets.

import { motion, useReducedMotion } from 'framer-motion';
import { useEffect, useRef, useState } from 'react';
import type { FocusMode } from '../../ground/entities';
import { focusPresetMinutes, formatFocusClock, readCustomFocusMinutes } from '../../domain/focusRules';
import { useI18n } from '../../i18n';
import { spring } from '../overlays/SheetDialog';

export interface FocusDialProps {
  size: number;
  mode: FocusMode;
  seconds: number;
  plannedMinutes: number;
  status: 'running' | 'paused' | 'idle';
  onChooseMinutes: (minutes: number) => void;
}

/** Progress of a pomodoro: 1 - remaining / planned, clamped to 0..1. */
export function pomodoroProgress(seconds: number, plannedMinutes: number): number {
  const planned = plannedMinutes * 60;
  if (!(planned > 0)) return 0;
  return Math.min(1, Math.max(0, 1 - seconds / planned));
}

export function FocusDial({ size, mode, seconds, plannedMinutes, status, onChooseMinutes }: FocusDialProps) {
  const { t } = useI18n();
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState('');
  const field = useRef<HTMLInputElement>(null);
  // The time and the minutes field grow into each other's place.
  const reduced = useReducedMotion();
  const swapMotion = reduced ? { duration: 0 } : { ...spring, mass: 0.8 };
  const c = size / 2;
  const r = size / 2 - 10;
  const active = status !== 'idle';
  const idlePomodoro = mode === 'pomodoro' && !active;

  useEffect(() => {
    if (editing) field.current?.select();
  }, [editing]);

  const apply = (): void => {
    const minutes = readCustomFocusMinutes(draft);
    if (minutes !== null) onChooseMinutes(minutes);
    setEditing(false);
  };

  const statusText =
    status === 'paused'
      ? t('views.focus.paused')
      : active
        ? t(mode === 'pomodoro' ? 'views.focus.focusing' : 'views.focus.timing')
        : t(mode === 'pomodoro' ? 'views.focus.ready' : 'views.focus.freeTimer');

  const circumference = 2 * Math.PI * r;
  const progress = pomodoroProgress(seconds, plannedMinutes);
  const angle = progress * 2 * Math.PI - Math.PI / 2;
  const lit = active ? (Math.floor(seconds) % 60) + 1 : 0;

  return (
    <div className="flex w-full flex-col items-center gap-4">
      <div className="relative" style={{ width: size, height: size }}>
        <svg width={size} height={size} aria-hidden="true" data-testid="focus-dial">
          {mode === 'pomodoro' ? (
            <>
              <circle cx={c} cy={c} r={r} fill="none" stroke="var(--border-hairline)" strokeWidth={8} />
              <circle
                cx={c}
                cy={c}
                r={r}
                fill="none"
                stroke="var(--accent)"
                strokeWidth={8}
                strokeLinecap="round"
                strokeDasharray={circumference}
                strokeDashoffset={circumference * (1 - progress)}
                transform={`rotate(-90 ${c} ${c})`}
              />
              {active ? <circle cx={c + r * Math.cos(angle)} cy={c + r * Math.sin(angle)} r={6} fill="var(--accent)" /> : null}
            </>
          ) : (
            Array.from({ length: 60 }, (_, i) => {
              const major = i % 5 === 0;
              const length = major ? 13 : 8;
              const a = (i / 60) * 2 * Math.PI - Math.PI / 2;
              return (
                <line
                  key={i}
                  x1={c + r * Math.cos(a)}
                  y1={c + r * Math.sin(a)}
                  x2={c + (r - length) * Math.cos(a)}
                  y2={c + (r - length) * Math.sin(a)}
                  stroke={i < lit ? 'var(--accent)' : 'var(--border-hairline)'}
                  strokeWidth={major ? 2.5 : 1.5}
                  strokeLinecap="round"
                />
              );
            })
          )}
        </svg>
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-1">
          <span className="text-sm text-(--text-secondary)">{statusText}</span>
          {idlePomodoro && editing ? (
            <motion.label key="field" initial={{ scale: reduced ? 1 : 0.9 }} animate={{ scale: 1 }} transition={swapMotion} className="flex flex-col items-center gap-1">
              <span className="flex items-baseline gap-1">
                <input
                  ref={field}
                  aria-label={t('views.focus.customMinutes')}
                  inputMode="numeric"
                  maxLength={3}
                  value={draft}
                  onChange={(event) => setDraft(event.target.value.replace(/\D/g, '').slice(0, 3))}
                  onKeyDown={(event) => {
                    if (event.nativeEvent.isComposing) return;
                    if (event.key === 'Enter') apply();
                    if (event.key === 'Escape') {
                      event.stopPropagation();
                      setEditing(false);
                    }
                  }}
                  onBlur={() => {
                    if (editing) apply();
                  }}
                  className="w-20 rounded-(--radius-control) border border-(--border-hairline) bg-(--surface) text-center text-3xl font-semibold tabular-nums"
                />
                <span className="text-sm text-(--text-secondary)">{t('views.common.minutes')}</span>
              </span>
              <span className="text-xs text-(--text-secondary)">{t('views.focus.confirmMinutes')}</span>
            </motion.label>
          ) : idlePomodoro ? (
            <motion.button
              key="time"
              initial={{ scale: reduced ? 1 : 0.9 }}
              animate={{ scale: 1 }}
              transition={swapMotion}
              type="button"
              title={t('views.focus.customizeDuration')}
              onClick={() => {
                setDraft(String(plannedMinutes));
                setEditing(true);
              }}
              className="rounded-(--radius-control) px-2 text-5xl font-semibold tabular-nums hover:bg-(--surface-hover)"
            >
              {formatFocusClock(seconds)}
            </motion.button>
          ) : (
            <span className="text-5xl font-semibold tabular-nums" data-testid="focus-clock">
              {formatFocusClock(seconds)}
            </span>
          )}
          {mode === 'stopwatch' && status === 'running' ? (
            <span className="text-xs text-(--text-secondary)">{t('views.focus.minuteCount', { count: Math.floor(seconds / 60) % 60 })}</span>
          ) : null}
        </div>
      </div>
      {idlePomodoro ? (
        <div className="flex flex-wrap justify-center gap-2" role="group">
          {focusPresetMinutes.map((minutes) => (
            <button
              key={minutes}
              type="button"
              aria-pressed={minutes === plannedMinutes}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => {
                onChooseMinutes(minutes);
                setEditing(false);
              }}
              className="rounded-full border border-(--border-hairline) px-3 py-1 text-sm whitespace-nowrap aria-pressed:border-(--accent) aria-pressed:bg-(--accent) aria-pressed:text-(--on-accent)"
            >
              {t('views.focus.minuteCount', { count: minutes })}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
