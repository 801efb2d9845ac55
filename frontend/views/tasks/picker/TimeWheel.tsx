// A scrolling column of values (hours or minutes) behind a fixed highlight band.

import { useEffect, useRef, type KeyboardEvent } from 'react';
import { WHEEL_ROW, wheelIndex } from './pickerRules';

export interface TimeWheelProps {
  label: string;
  count: number;
  value: number;
  onChange(value: number): void;
}

const VISIBLE_ROWS = 5;

export function TimeWheel({ label, count, value, onChange }: TimeWheelProps) {
  const list = useRef<HTMLDivElement>(null);
  const items = useRef<(HTMLButtonElement | null)[]>([]);
  const latest = useRef(value);
  useEffect(() => {
    latest.current = value;
  }, [value]);

  useEffect(() => {
    const element = list.current;
    if (element && wheelIndex(element.scrollTop, count) !== value) element.scrollTop = value * WHEEL_ROW;
    // Only when shown and when the value changes from outside.
  }, [value, count]);

  const select = (index: number): void => {
    if (index !== latest.current) {
      latest.current = index;
      onChange(index);
    }
  };

  const onKeyDown = (event: KeyboardEvent, index: number): void => {
    const step = event.key === 'ArrowDown' ? 1 : event.key === 'ArrowUp' ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const next = Math.min(count - 1, Math.max(0, index + step));
    select(next);
    items.current[next]?.focus();
    items.current[next]?.scrollIntoView({ block: 'center' });
  };

  return (
    <div className="relative w-20" style={{ height: WHEEL_ROW * VISIBLE_ROWS }}>
      <div
        aria-hidden="true"
        className="pointer-events-none absolute inset-x-0 rounded-lg bg-[var(--accent-soft)]"
        style={{ top: WHEEL_ROW * 2, height: WHEEL_ROW }}
      />
      <div
        ref={list}
        role="listbox"
        aria-label={label}
        onScroll={(event) => select(wheelIndex(event.currentTarget.scrollTop, count))}
        className="relative h-full snap-y snap-mandatory overflow-y-auto [scrollbar-width:none]"
        style={{ paddingTop: WHEEL_ROW * 2, paddingBottom: WHEEL_ROW * 2 }}
      >
        {Array.from({ length: count }, (_, index) => (
          <button
            key={index}
            ref={(element) => {
              items.current[index] = element;
            }}
            type="button"
            role="option"
            aria-selected={index === value}
            tabIndex={index === value ? 0 : -1}
            onClick={(event) => {
              select(index);
              event.currentTarget.scrollIntoView({ block: 'center', behavior: 'smooth' });
            }}
            onKeyDown={(event) => onKeyDown(event, index)}
            className={`block w-full snap-center text-center font-mono text-lg tabular-nums ${
              index === value ? 'font-semibold text-[var(--accent)]' : 'text-[var(--text-secondary)]'
            }`}
            style={{ height: WHEEL_ROW }}
          >
            {String(index).padStart(2, '0')}
          </button>
        ))}
      </div>
    </div>
  );
}
