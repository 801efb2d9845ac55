// The four tile kinds of the statistics canvas: a metric card, a bar chart over the last days,
// a donut with its legend, and a heatmap of the last weeks.

import { useLayoutEffect, useRef, useState } from 'react';
import { localDateKey, isoWeekday, weekdayName } from '../../domain/dayKeys';
import { formatDate, useI18n } from '../../i18n';
import { breakdownSeries, heatLevel, heatmapWeeks, kpiValue, metricLabels, metricUnit, perDaySeries, windowDays, type StatsContext, type StatsWidget } from './statsModel';

interface TileProps {
  widget: StatsWidget;
  context: StatsContext;
}

function useMetricLabel(metric: string): string {
  const { t } = useI18n();
  return Object.hasOwn(metricLabels, metric) ? t(metricLabels[metric]!) : metric;
}

export function KpiWidget({ widget, context }: TileProps) {
  const { value, unit } = kpiValue(widget.metric, context);
  return (
    <p className="flex items-baseline gap-1.5 py-2" style={{ color: widget.color }}>
      <span className="text-4xl font-semibold tabular-nums">{value}</span>
      <span className="text-sm">{unit}</span>
    </p>
  );
}

export function BarWidget({ widget, context }: TileProps) {
  const { t } = useI18n();
  const label = useMetricLabel(widget.metric);
  const range = widget.range ?? 7;
  const days = windowDays(range, context.now);
  const values = perDaySeries(widget.metric, days, context);
  const top = Math.max(1, ...values);
  const [hover, setHover] = useState<number | null>(null);
  const caption =
    hover !== null
      ? `${formatDate(days[hover]!, { month: 'long', day: 'numeric', weekday: 'short' })} · ${values[hover]} ${metricUnit(widget.metric)}`
      : `${label} · ${t('views.stats.hoverForDetails')}`;
  return (
    <div className="flex flex-col gap-2">
      <p className="text-xs text-(--text-secondary)">{caption}</p>
      <div className="flex h-36 items-end gap-1.5" onMouseLeave={() => setHover(null)}>
        {values.map((value, i) => (
          <div key={localDateKey(days[i]!)} className="flex h-full flex-1 flex-col items-center justify-end gap-1" onMouseEnter={() => setHover(i)}>
            <div
              data-testid="stats-bar"
              className="w-full rounded-t"
              style={{ height: `${Math.max(4, Math.round((value / top) * 100))}%`, backgroundColor: widget.color, opacity: hover === i || i === values.length - 1 ? 1 : 0.4 }}
            />
            <span className="text-[10px] text-(--text-secondary)">{range > 7 ? days[i]!.getDate() : weekdayName(isoWeekday(days[i]!), 'short')}</span>
          </div>
        ))}
      </div>
    </div>
  );
}

export function DonutWidget({ widget, context }: TileProps) {
  const { t } = useI18n();
  const slices = breakdownSeries(widget, context);
  const total = slices.reduce((sum, s) => sum + s.value, 0);
  const r = 52;
  const circumference = 2 * Math.PI * r;
  let offset = 0;
  const centre =
    widget.metric === 'task_completion_rate'
      ? { value: `${total > 0 ? Math.round((slices[0]!.value / total) * 100) : 0}%`, unit: t('views.stats.overallRate') }
      : { value: String(total), unit: t(widget.metric === 'focus_by_project' ? 'views.common.minutes' : 'views.common.items') };
  return (
    <div className="flex items-center gap-6">
      <div className="relative h-32 w-32 shrink-0">
        <svg viewBox="0 0 128 128" className="h-full w-full" aria-hidden="true">
          <circle cx={64} cy={64} r={r} fill="none" stroke="var(--border-hairline)" strokeWidth={9} />
          {total > 0
            ? slices.map((slice) => {
                const length = (slice.value / total) * circumference;
                const arc = slice.color ? (
                  <circle key={slice.label} cx={64} cy={64} r={r} fill="none" stroke={slice.color} strokeWidth={9} strokeDasharray={`${length} ${circumference - length}`} strokeDashoffset={-offset} transform="rotate(-90 64 64)" />
                ) : null;
                offset += length;
                return arc;
              })
            : null}
        </svg>
        <div className="absolute inset-0 flex flex-col items-center justify-center">
          <span className="text-xl font-semibold">{centre.value}</span>
          <span className="text-xs text-(--text-secondary)">{centre.unit}</span>
        </div>
      </div>
      <ul className="flex min-w-0 flex-col gap-1 text-sm">
        {total === 0 ? <li className="text-(--text-secondary)">{t('views.stats.noData')}</li> : null}
        {total > 0
          ? slices.map((slice) => (
              <li key={slice.label} className="flex items-center gap-2">
                {slice.color ? <span className="h-2.5 w-2.5 shrink-0 rounded-full" style={{ backgroundColor: slice.color }} /> : <span className="h-2.5 w-2.5 shrink-0" />}
                <span className="min-w-0 truncate">{slice.label}</span>
                <span className="tabular-nums text-(--text-secondary)">{slice.value}</span>
              </li>
            ))
          : null}
      </ul>
    </div>
  );
}

const LEVEL_OPACITY = [0, 0.3, 0.5, 0.75, 1];

export function HeatmapWidget({ widget, context }: TileProps) {
  const { t } = useI18n();
  const label = useMetricLabel(widget.metric);
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState<number | null>(null);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return undefined;
    const measure = (): void => setWidth(element.clientWidth || null);
    measure();
    if (typeof ResizeObserver !== 'function') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const weeks = heatmapWeeks(width);
  const days = windowDays(weeks * 7, context.now);
  const values = perDaySeries(widget.metric, days, context);
  const top = widget.metric === 'task_completion_rate' ? 100 : Math.max(1, ...values);
  const unit = metricUnit(widget.metric);
  const [hover, setHover] = useState<number | null>(null);
  const tip = (i: number) => t('views.stats.heatTooltip', { date: formatDate(days[i]!, { year: 'numeric', month: 'long', day: 'numeric' }), value: values[i]!, unit });
  const swatch = (level: number) => (level === 0 ? { backgroundColor: 'var(--border-hairline)' } : { backgroundColor: widget.color, opacity: LEVEL_OPACITY[level] });
  return (
    <div ref={box} className="flex flex-col gap-2">
      <div className="flex justify-between text-xs text-(--text-secondary)">
        <span>{hover !== null ? tip(hover) : label}</span>
        <span>{t('views.stats.lastWeeks', { count: weeks })}</span>
      </div>
      <div className="grid grid-flow-col grid-rows-7 gap-[4px]" style={{ gridAutoColumns: '14px' }} onMouseLeave={() => setHover(null)}>
        {values.map((value, i) => (
          <span key={i} title={tip(i)} data-level={heatLevel(value, top)} onMouseEnter={() => setHover(i)} className="h-[14px] w-[14px] rounded-[3px]" style={swatch(heatLevel(value, top))} />
        ))}
      </div>
      <div className="flex items-center gap-1 text-xs text-(--text-secondary)">
        {t('views.stats.less')}
        {[0, 1, 2, 3, 4].map((level) => (
          <span key={level} className="h-[10px] w-[10px] rounded-[2px]" style={swatch(level)} />
        ))}
        {t('views.stats.more')}
      </div>
    </div>
  );
}

export const tileKinds = { kpi: KpiWidget, bar: BarWidget, donut: DonutWidget, heatmap: HeatmapWidget } as const;
