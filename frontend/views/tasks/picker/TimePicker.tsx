// The time editor: start and end tabs, the edited time with the duration, and a dial or wheels.

import { ArrowLeft } from 'lucide-react';
import { useState } from 'react';
import { useI18n } from '../../../i18n';
import { dayKeyToDate } from '../../../domain/dayKeys';
import { formatDate } from '../../../i18n';
import {
  durationMinutes,
  durationText,
  fromMinutes,
  readTimeInputMode,
  setStartTime,
  toMinutes,
  writeTimeInputMode,
  type DialUnit,
  type TimeInputMode,
  type TimePair,
} from './pickerRules';
import { TimeDial } from './TimeDial';
import { TimeWheel } from './TimeWheel';

export interface TimePickerProps {
  date: string;
  endDate?: string;
  value: TimePair;
  onChange(pair: TimePair): void;
  onDismiss(): void;
  onSave(pair: TimePair): void;
  onAllDay(): void;
}

export function TimePicker({ date, endDate, value, onChange, onDismiss, onSave, onAllDay }: TimePickerProps) {
  const { t } = useI18n();
  const [field, setField] = useState<'startTime' | 'endTime'>('startTime');
  const [unit, setUnit] = useState<DialUnit>('hour');
  const [mode, setMode] = useState<TimeInputMode>(readTimeInputMode);
  const minutes = toMinutes(value[field]);
  const set = (next: number): void => {
    onChange(field === 'startTime' ? setStartTime(value, next, date, endDate) : { ...value, endTime: fromMinutes(next) });
  };
  const day = dayKeyToDate(date);
  const tab = (name: 'startTime' | 'endTime') => (
    <button
      type="button"
      role="tab"
      aria-selected={field === name}
      onClick={() => {
        setField(name);
        setUnit('hour');
      }}
      className={`flex flex-1 flex-col items-center rounded-xl py-2 text-xs ${
        field === name ? 'bg-[var(--accent-soft)] text-[var(--accent)]' : 'text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]'
      }`}
    >
      <span>{t(name === 'startTime' ? 'tasks.startTime' : 'tasks.endTime')}</span>
      <span className="font-mono text-base tabular-nums">{value[name]}</span>
    </button>
  );
  const [hh, mm] = value[field].split(':');
  const half = (which: DialUnit, text: string | undefined) =>
    mode === 'dial' ? (
      <button
        type="button"
        aria-label={t(which === 'hour' ? 'tasks.chooseHour' : 'tasks.chooseMinute')}
        aria-pressed={unit === which}
        onClick={() => setUnit(which)}
        className={`rounded-lg px-1 ${unit === which ? 'text-[var(--text-primary)]' : 'text-[var(--text-muted)]'}`}
      >
        {text}
      </button>
    ) : (
      <span>{text}</span>
    );
  return (
    <div className="flex flex-col gap-3">
      <button
        type="button"
        onClick={onDismiss}
        className="flex items-center gap-1 self-start rounded-lg px-2 py-1 text-sm text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]"
      >
        <ArrowLeft aria-hidden="true" size={16} />
        {t('tasks.backToDate')}
      </button>
      <div role="tablist" className="flex gap-2">
        {tab('startTime')}
        {tab('endTime')}
      </div>
      <div className="flex items-baseline justify-center gap-3">
        <span className="font-mono text-4xl font-semibold tabular-nums">
          {half('hour', hh)}:{half('minute', mm)}
        </span>
        <span className="text-xs text-[var(--text-muted)]">
          {day ? formatDate(day, { month: 'short', day: 'numeric' }) : date} · {durationText(durationMinutes(date, endDate, value))}
        </span>
      </div>
      {mode === 'dial' ? (
        <TimeDial minutes={minutes} unit={unit} onUnitChange={setUnit} onChange={set} />
      ) : (
        <div className="flex justify-center gap-4">
          <TimeWheel label={t('tasks.hour')} count={24} value={Math.floor(minutes / 60)} onChange={(h) => set(h * 60 + (minutes % 60))} />
          <TimeWheel label={t('tasks.minute')} count={60} value={minutes % 60} onChange={(m) => set(Math.floor(minutes / 60) * 60 + m)} />
        </div>
      )}
      <div className="flex items-center gap-2">
        <button
          type="button"
          onClick={() => {
            const next = mode === 'dial' ? 'wheel' : 'dial';
            writeTimeInputMode(next);
            setMode(next);
            setUnit('hour');
          }}
          className="rounded-lg px-3 py-2 text-sm text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]"
        >
          {t(mode === 'dial' ? 'tasks.useWheel' : 'tasks.useDial')}
        </button>
        <button type="button" onClick={onAllDay} className="rounded-lg px-3 py-2 text-sm text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]">
          {t('calendar.allDay')}
        </button>
        <span className="flex-1" />
        {field === 'startTime' ? (
          <button
            type="button"
            onClick={() => {
              setField('endTime');
              setUnit('hour');
            }}
            className="rounded-lg bg-[var(--accent)] px-4 py-2 text-sm font-medium text-[var(--on-accent)]"
          >
            {t('tasks.next')}
          </button>
        ) : (
          <button type="button" onClick={() => onSave(value)} className="rounded-lg bg-[var(--accent)] px-4 py-2 text-sm font-medium text-[var(--on-accent)]">
            {t('tasks.done')}
          </button>
        )}
      </div>
    </div>
  );
}
