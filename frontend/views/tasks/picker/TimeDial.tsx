// The clock dial: two hour rings (0 and 13–23 outside, 1–12 inside) or a minute ring.

import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { useI18n } from '../../../i18n';
import { DIAL_CENTER, DIAL_SIZE, dialPoint, dialValueAt, OUTER_RADIUS, type DialUnit } from './pickerRules';

export interface TimeDialProps {
  /** Minutes since midnight. */
  minutes: number;
  unit: DialUnit;
  onUnitChange(unit: DialUnit): void;
  onChange(minutes: number): void;
}

const FINE_DELAY_MS = 180;
const FINE_MOVE_PX = 4;

export function TimeDial({ minutes, unit, onUnitChange, onChange }: TimeDialProps) {
  const { t } = useI18n();
  const hour = Math.floor(minutes / 60);
  const minute = minutes % 60;
  const press = useRef<{ x: number; y: number; at: number; fine: boolean; value: number | null } | null>(null);

  const valueAt = (event: PointerEvent<SVGSVGElement>): number | null => {
    const box = event.currentTarget.getBoundingClientRect();
    const scale = box.width > 0 ? DIAL_SIZE / box.width : 1;
    const dx = (event.clientX - box.left) * scale - DIAL_CENTER;
    const dy = (event.clientY - box.top) * scale - DIAL_CENTER;
    const p = press.current;
    if (p && !p.fine && (performance.now() - p.at >= FINE_DELAY_MS || Math.hypot(event.clientX - p.x, event.clientY - p.y) > FINE_MOVE_PX)) {
      p.fine = true;
    }
    return dialValueAt(dx, dy, unit, p?.fine ?? false);
  };

  const apply = (value: number | null): void => {
    if (value === null) return;
    onChange(unit === 'hour' ? value * 60 + minute : hour * 60 + value);
  };

  const onPointerDown = (event: PointerEvent<SVGSVGElement>): void => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    press.current = { x: event.clientX, y: event.clientY, at: performance.now(), fine: false, value: null };
    const value = valueAt(event);
    press.current.value = value;
    apply(value);
  };
  const onPointerMove = (event: PointerEvent<SVGSVGElement>): void => {
    if (!press.current) return;
    const value = valueAt(event);
    if (value !== null && value !== press.current.value) {
      press.current.value = value;
      apply(value);
    }
  };
  const onPointerUp = (event: PointerEvent<SVGSVGElement>): void => {
    const p = press.current;
    press.current = null;
    if (!p) return;
    const value = valueAt(event) ?? p.value;
    apply(value);
    if (unit === 'hour' && value !== null) onUnitChange('minute');
  };

  const onKeyDown = (event: KeyboardEvent): void => {
    const step = event.key === 'ArrowUp' || event.key === 'ArrowRight' ? 1 : event.key === 'ArrowDown' || event.key === 'ArrowLeft' ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    if (unit === 'hour') onChange((((hour + step) % 24) + 24) % 24 * 60 + minute);
    else onChange(hour * 60 + ((((minute + step) % 60) + 60) % 60));
  };

  const value = unit === 'hour' ? hour : minute;
  const marker = dialPoint(value, unit);
  const onFive = unit === 'hour' || minute % 5 === 0;
  const labels =
    unit === 'hour'
      ? [
          ...Array.from({ length: 12 }, (_, i) => ({ value: i === 0 ? 12 : i, text: String(i === 0 ? 12 : i) })),
          ...Array.from({ length: 12 }, (_, i) => ({ value: i === 0 ? 0 : i + 12, text: i === 0 ? '00' : String(i + 12) })),
        ]
      : Array.from({ length: 12 }, (_, i) => ({ value: i * 5, text: String(i * 5).padStart(2, '0') }));

  return (
    <div
      role="slider"
      tabIndex={0}
      aria-label={t(unit === 'hour' ? 'tasks.hourDial' : 'tasks.minuteDial')}
      aria-valuemin={0}
      aria-valuemax={unit === 'hour' ? 23 : 59}
      aria-valuenow={value}
      onKeyDown={onKeyDown}
      className="mx-auto w-[240px] max-w-full rounded-full"
    >
      <svg
        viewBox={`0 0 ${DIAL_SIZE} ${DIAL_SIZE}`}
        width="100%"
        className="touch-none select-none"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={() => {
          press.current = null;
        }}
      >
        <circle cx={DIAL_CENTER} cy={DIAL_CENTER} r={DIAL_CENTER - 1} fill="var(--surface-inset)" />
        <line x1={DIAL_CENTER} y1={DIAL_CENTER} x2={marker.x} y2={marker.y} stroke="var(--accent)" strokeWidth={2} />
        <circle cx={DIAL_CENTER} cy={DIAL_CENTER} r={3} fill="var(--accent)" />
        <circle cx={marker.x} cy={marker.y} r={16} fill="var(--accent)" opacity={onFive ? 1 : 0.35} />
        {!onFive ? <circle cx={marker.x} cy={marker.y} r={3} fill="var(--accent)" /> : null}
        {labels.map((label) => {
          const point = dialPoint(label.value, unit);
          const selected = label.value === value;
          const outer = unit === 'hour' && point.radius === OUTER_RADIUS;
          return (
            <text
              key={`${label.text}`}
              x={point.x}
              y={point.y}
              textAnchor="middle"
              dominantBaseline="central"
              fontSize={outer ? 11 : 13}
              fill={selected ? 'var(--on-accent)' : outer ? 'var(--text-muted)' : 'var(--text-primary)'}
              style={{ pointerEvents: 'none' }}
            >
              {label.text}
            </text>
          );
        })}
      </svg>
    </div>
  );
}
