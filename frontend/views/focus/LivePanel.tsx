// The running session's panel: today's timeline (past sessions, timed tasks, the live block and
// the current time) and the live note.

import { useEffect, useRef } from 'react';
import type { FocusSessionRecord } from '../../ground/entities';
import { localDateKey } from '../../domain/dayKeys';
import { countsAsFocus, focusElapsedSeconds, focusSessionDay, formatFocusDuration } from '../../domain/focusRules';
import type { TaskView } from '../../domain/taskRules';
import { useI18n } from '../../i18n';

const HOUR_PX = 52;

export function LivePanel(props: {
  active: FocusSessionRecord;
  sessions: FocusSessionRecord[];
  tasks: readonly TaskView[];
  now: number;
  titleOf: (s: FocusSessionRecord) => string;
  note: string;
  onNote: (text: string) => void;
  onOpen: (s: FocusSessionRecord) => void;
}) {
  const { t } = useI18n();
  const { active, now } = props;
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  const minuteOf = (ms: number) => (ms - midnight.getTime()) / 60_000;
  const today = localDateKey(new Date(now));
  const nowMinute = minuteOf(now);
  const elapsed = focusElapsedSeconds(active, now) / 60;
  const liveStart = active.status === 'paused' ? minuteOf(Date.parse(active.startedAt)) : nowMinute - elapsed;
  const liveEnd = liveStart + (active.mode === 'pomodoro' ? (active.plannedMinutes ?? 0) : elapsed);
  const past = props.sessions
    .filter((s) => s.id !== active.id && countsAsFocus(s) && focusSessionDay(s) === today && s.endedAt)
    .map((s) => ({ session: s, start: Math.max(0, minuteOf(Date.parse(s.startedAt))), end: minuteOf(Date.parse(s.endedAt!)) }));
  const markers = props.tasks
    .filter((task) => !task.completed && task.dueDate === today && /^\d{1,2}:\d{2}/.test(task.dueLabel))
    .map((task) => {
      const [h, m] = task.dueLabel.split(':');
      return { id: task.id, title: task.title, minute: Number(h) * 60 + Number(m!.slice(0, 2)) };
    });
  const all = [liveStart, liveEnd, ...past.flatMap((p) => [p.start, p.end]), ...markers.map((m) => m.minute)];
  const hour = Math.floor(nowMinute / 60);
  const first = Math.max(0, Math.min(Math.floor(Math.min(...all) / 60), hour - 2));
  const last = Math.min(24, Math.max(Math.ceil(Math.max(...all) / 60), hour + 4));
  const y = (minute: number) => ((minute - first * 60) / 60) * HOUR_PX;
  const scroller = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (scroller.current) scroller.current.scrollTop = Math.max(0, y(nowMinute) - 104);
    // Scrolls once when the panel opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active.id]);
  const liveHeight = Math.max(2, y(liveEnd) - y(liveStart));
  const elapsedHeight = Math.min(liveHeight, Math.max(0, y(liveStart + elapsed) - y(liveStart)));
  return (
    <div className="flex flex-col gap-4 rounded-(--radius-card) bg-(--surface) p-4 shadow-[var(--card-shadow)]">
      <h2 className="font-semibold">{t('views.focus.todayTimeline')}</h2>
      <div ref={scroller} className="relative h-[312px] overflow-y-auto" data-testid="focus-timeline">
        <div className="relative ml-12" style={{ height: (last - first) * HOUR_PX }}>
          {Array.from({ length: last - first + 1 }, (_, i) => (
            <div key={i} className="absolute right-0 left-0 border-t border-(--border-hairline)" style={{ top: i * HOUR_PX }}>
              <span className="absolute -top-2 -left-12 text-xs text-(--text-secondary) tabular-nums">{`${String(first + i).padStart(2, '0')}:00`}</span>
            </div>
          ))}
          {past.map(({ session, start, end }) => {
            const height = Math.max(2, y(end) - y(start));
            const label = `${props.titleOf(session)} · ${formatFocusDuration(session.actualSeconds)}`;
            return (
              <button key={session.id} type="button" aria-label={label} title={label} onClick={() => props.onOpen(session)} className="absolute right-2 left-2 overflow-hidden rounded bg-(--accent)/40 px-2 text-left text-xs" style={{ top: y(start), height }}>
                {height >= 16 ? label : null}
              </button>
            );
          })}
          {markers.map((marker) => (
            <div key={marker.id} className="absolute right-2 left-1/2 h-[18px] truncate rounded border border-(--border-hairline) px-1 text-xs" style={{ top: y(marker.minute) - 9 }}>
              {marker.title}
            </div>
          ))}
          <div className={`absolute right-2 left-2 overflow-hidden rounded ${liveHeight < 8 ? 'bg-(--accent)' : 'bg-(--accent)/25'}`} style={{ top: y(liveStart), height: liveHeight }} data-testid="focus-live-block">
            {liveHeight >= 8 ? <div className="absolute top-0 right-0 left-0 bg-(--accent)/50" style={{ height: elapsedHeight }} /> : null}
            {liveHeight >= 18 ? <span className="relative px-2 text-xs">{t(active.status === 'paused' ? 'views.focus.paused' : 'views.focus.focusing')}</span> : null}
          </div>
          <div className="absolute right-0 left-0 border-t-2 border-(--danger,#d64545)" style={{ top: y(nowMinute) }} />
        </div>
      </div>
      <label className="flex flex-col gap-1 text-sm">
        {t('views.focus.note')}
        <textarea rows={6} value={props.note} placeholder={t('views.focus.notePlaceholder')} onChange={(event) => props.onNote(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent p-2" />
      </label>
      <p className="text-xs text-(--text-secondary)">{t('views.focus.noteAutoSave')}</p>
    </div>
  );
}
