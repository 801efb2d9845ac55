// The habits page: the tab's habits with a seven-day check-in grid and a ring per day, the
// detail with its month calendar and figures, archive, restore, delete, and the editor.

import { Check, ChevronDown, ChevronLeft, ChevronRight, Plus, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import type { HabitCheckinRecord } from '../../ground/entities';
import { daysInMonth, isoWeekday, localDateKey, weekdayName } from '../../domain/dayKeys';
import { habitDayCountLabel, habitMonthStats, type HabitView } from '../../domain/habits';
import { formatDate, useI18n } from '../../i18n';
import { Menu } from '../common/Menu';
import { SheetDialog } from '../overlays/SheetDialog';
import type { HabitForm } from '../workspace/workspaceActions';
import { HabitEditorSheet } from './HabitEditor';
import { checkinDaysOf, ringCounts, ringState } from './habitViews';
import { normalizeHex } from '../../theme/colors';

export interface HabitsPageProps {
  habits: readonly HabitView[];
  days: readonly Date[];
  checkins: readonly HabitCheckinRecord[];
  now: Date;
  onToggleDate: (habitId: string, dayKey: string) => void;
  onSaveHabit: (form: HabitForm) => Promise<unknown>;
  onSetArchived: (habitId: string, archived: boolean) => void;
  onDeleteHabit: (habitId: string) => void;
  isMobile?: boolean;
}

const colorOf = (habit: HabitView) => normalizeHex(habit.color, '#2DBE60');

function useWide(): boolean {
  const query = '(min-width: 1024px)';
  const [wide, setWide] = useState(() => typeof window.matchMedia === 'function' && window.matchMedia(query).matches);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return undefined;
    const list = window.matchMedia(query);
    const change = (): void => setWide(list.matches);
    list.addEventListener('change', change);
    return () => list.removeEventListener('change', change);
  }, []);
  return wide;
}

export function HabitRing({ dayKey, today, scheduled, completed }: { dayKey: string; today: string; scheduled: number; completed: number }) {
  const { t } = useI18n();
  const state = ringState(scheduled, completed);
  const day = Number(dayKey.slice(8, 10));
  const r = 11;
  const circumference = 2 * Math.PI * r;
  return (
    <svg viewBox="0 0 28 28" width={28} height={28} data-ring-state={state} aria-hidden={state !== 'done'} className={dayKey === today ? 'font-bold' : ''}>
      <title>{`${completed}/${scheduled}`}</title>
      {state === 'none' ? (
        <>
          <defs>
            <pattern id={`habit-hatch-${dayKey}`} width={3.5} height={3.5} patternUnits="userSpaceOnUse" patternTransform="rotate(45)">
              <line x1={0} y1={0} x2={0} y2={3.5} stroke="var(--border-hairline)" strokeWidth={1.2} />
            </pattern>
          </defs>
          <circle cx={14} cy={14} r={r} fill={`url(#habit-hatch-${dayKey})`} />
        </>
      ) : state === 'pending' ? (
        <circle cx={14} cy={14} r={r} fill="none" stroke="var(--border-hairline)" strokeWidth={2} />
      ) : state === 'partial' ? (
        <>
          <circle cx={14} cy={14} r={r} fill="none" stroke="var(--border-hairline)" strokeWidth={2.5} />
          <circle cx={14} cy={14} r={r} fill="none" stroke="var(--accent)" strokeWidth={2.5} strokeDasharray={circumference} strokeDashoffset={circumference * (1 - completed / scheduled)} transform="rotate(-90 14 14)" strokeLinecap="round" />
        </>
      ) : (
        <circle cx={14} cy={14} r={13} fill="var(--accent)" />
      )}
      {state === 'done' ? (
        <path d="M9 14.5l3.2 3.2L19 11" fill="none" stroke="var(--on-accent)" strokeWidth={2.2} strokeLinecap="round" aria-label={t('views.common.completed')} />
      ) : (
        <text x={14} y={18} textAnchor="middle" fontSize={10} fill="currentColor">
          {day}
        </text>
      )}
    </svg>
  );
}

function Badge({ habit, size = 36 }: { habit: HabitView; size?: number }) {
  return (
    <span className="flex shrink-0 items-center justify-center rounded-full font-semibold text-white" style={{ backgroundColor: colorOf(habit), width: size, height: size }} aria-hidden="true">
      {Array.from(habit.name)[0] ?? ''}
    </span>
  );
}

export function HabitList(props: {
  habits: readonly HabitView[];
  days: readonly Date[];
  checkins: readonly HabitCheckinRecord[];
  selectedId: string | null;
  tab: 'active' | 'archived';
  onTab: (tab: 'active' | 'archived') => void;
  onSelect: (id: string) => void;
  onToggleDate: (habitId: string, dayKey: string) => void;
  onAdd: () => void;
}) {
  const { t } = useI18n();
  const [menuOpen, setMenuOpen] = useState(false);
  const keys = props.days.map(localDateKey);
  const today = keys[keys.length - 1] ?? localDateKey(new Date());
  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-center justify-between">
        <div className="relative">
          <h1 aria-label={t('views.nav.habits')}>
            <button type="button" aria-haspopup="menu" aria-expanded={menuOpen} onClick={() => setMenuOpen((open) => !open)} className="flex items-center gap-1 text-xl font-semibold">
            {t('views.nav.habits')}
            <ChevronDown size={16} aria-hidden="true" />
            <span className="text-sm font-normal text-(--text-secondary)">{t(props.tab === 'active' ? 'views.habits.active' : 'views.habits.archived')}</span>
          </button>
          </h1>
          {menuOpen ? (
            <Menu
              label={t('views.nav.habits')}
              onClose={() => setMenuOpen(false)}
              className="absolute z-30 mt-1 w-40 rounded-(--radius-card) border border-(--border-hairline) bg-(--surface) p-1 shadow-[var(--card-shadow)]"
            >
              {(['active', 'archived'] as const).map((tab) => (
                <button
                  key={tab}
                  type="button"
                  role="menuitemradio"
                  aria-checked={props.tab === tab}
                  onClick={() => {
                    props.onTab(tab);
                    setMenuOpen(false);
                  }}
                  className="block w-full rounded px-2 py-1 text-left text-sm hover:bg-(--surface-hover) aria-checked:font-semibold"
                >
                  {t(tab === 'active' ? 'views.habits.active' : 'views.habits.archived')}
                </button>
              ))}
            </Menu>
          ) : null}
        </div>
        <button type="button" aria-label={t('views.habits.newHabit')} onClick={props.onAdd} className="rounded-full p-1.5 hover:bg-(--surface-hover)">
          <Plus size={18} aria-hidden="true" />
        </button>
      </div>
      <div className="grid grid-cols-[1fr_repeat(7,36px)] items-center gap-1 text-xs text-(--text-secondary)">
        <span />
        {props.days.map((day, i) => {
          const counts = ringCounts(props.habits, props.checkins, keys[i]!);
          return (
            <span key={keys[i]} className="flex flex-col items-center gap-0.5">
              {keys[i] === today ? t('views.habits.todayShort') : weekdayName(isoWeekday(day), 'short')}
              <HabitRing dayKey={keys[i]!} today={today} scheduled={counts.scheduled} completed={counts.completed} />
            </span>
          );
        })}
      </div>
      {props.habits.length === 0 ? <p className="text-sm text-(--text-secondary)">{t(props.tab === 'active' ? 'views.habits.emptyActive' : 'views.habits.emptyArchived')}</p> : null}
      {props.habits.map((habit) => {
        const total = checkinDaysOf(props.checkins, habit.id).size;
        return (
          <div key={habit.id} data-habit-id={habit.id} onClick={() => props.onSelect(habit.id)} className={`grid cursor-pointer grid-cols-[1fr_repeat(7,36px)] items-center gap-1 rounded-(--radius-card) bg-(--surface) p-3 shadow-[var(--card-shadow)] ${props.selectedId === habit.id ? 'ring-2 ring-(--accent)' : ''}`}>
            <button type="button" onClick={() => props.onSelect(habit.id)} className="flex min-w-0 items-center gap-3 text-left">
              <Badge habit={habit} />
              <span className="min-w-0">
                <span className="block truncate font-medium" title={habit.name}>{habit.name}</span>
                <span className="block truncate text-xs text-(--text-secondary)">{t('views.habits.streakSummary', { total, streak: habit.streak })}</span>
              </span>
            </button>
            {props.days.map((day, i) => {
              const done = habit.weekHistory[i] === true;
              return (
                <button
                  key={keys[i]}
                  type="button"
                  aria-pressed={done}
                  aria-label={t('views.habits.checkinNamedDate', { name: habit.name, date: formatDate(day, { month: 'short', day: 'numeric' }) })}
                  onClick={(event) => {
                    event.stopPropagation();
                    props.onToggleDate(habit.id, keys[i]!);
                  }}
                  className="mx-auto flex h-8 w-8 items-center justify-center rounded-full border border-(--border-hairline)"
                  style={done ? { backgroundColor: colorOf(habit), borderColor: colorOf(habit) } : undefined}
                >
                  {done ? <Check size={16} color="#fff" aria-hidden="true" /> : null}
                </button>
              );
            })}
          </div>
        );
      })}
    </div>
  );
}

export function HabitDetail(props: {
  habit: HabitView;
  checkins: readonly HabitCheckinRecord[];
  now: Date;
  onToggleDate: (habitId: string, dayKey: string) => void;
  onToggleArchive: () => void;
  onEdit: () => void;
  onDelete: () => void;
  onClose?: () => void;
}) {
  const { t } = useI18n();
  const { habit, now } = props;
  const [month, setMonth] = useState(() => new Date(now.getFullYear(), now.getMonth(), 1));
  const [confirming, setConfirming] = useState(false);
  const byDay = checkinDaysOf(props.checkins, habit.id);
  const stats = habitMonthStats(byDay, month, now);
  const today = localDateKey(now);
  const isCurrentMonth = month.getFullYear() === now.getFullYear() && month.getMonth() === now.getMonth();
  const count = daysInMonth(month.getFullYear(), month.getMonth() + 1);
  const blanks = (month.getDay() + 6) % 7;
  const color = colorOf(habit);
  const history = [...byDay.values()].filter((c) => c.checkinDate.startsWith(`${stats.prefix}-`)).sort((a, b) => (a.checkinDate < b.checkinDate ? 1 : -1)).slice(0, 8);
  const figures: [string, string][] = [
    [t('views.habits.monthCheckins'), habitDayCountLabel(stats.monthDone)],
    [t('views.habits.totalCheckins'), habitDayCountLabel(byDay.size)],
    [t('views.habits.monthRate'), `${stats.rate}%`],
    [t('views.habits.currentStreak'), habitDayCountLabel(habit.streak)],
  ];
  return (
    <div className="flex flex-col gap-4 p-4" data-testid="habit-detail">
      <div className="flex items-center gap-3">
        <Badge habit={habit} size={44} />
        <div className="min-w-0 flex-1">
          <h2 className="truncate text-lg font-semibold" title={habit.name}>{habit.name}</h2>
          <p className="text-sm text-(--text-secondary)">{habit.targetLabel}</p>
        </div>
        {props.onClose ? (
          <button type="button" aria-label={t('views.habits.closeDetails')} onClick={props.onClose} className="rounded-full p-1 hover:bg-(--surface-hover)">
            <X size={16} aria-hidden="true" />
          </button>
        ) : null}
      </div>
      <div className="flex flex-wrap gap-2 text-sm">
        <button type="button" onClick={props.onEdit} className="rounded-full border border-(--border-hairline) px-3 py-1">
          {t('views.common.edit')}
        </button>
        <button type="button" onClick={props.onToggleArchive} className="rounded-full border border-(--border-hairline) px-3 py-1">
          {t(habit.archived ? 'views.habits.restore' : 'views.habits.archive')}
        </button>
        {confirming ? (
          <>
            <button type="button" onClick={props.onDelete} className="rounded-full bg-(--danger,#d64545) px-3 py-1 text-white">
              {t('views.habits.confirmDelete')}
            </button>
            <button type="button" onClick={() => setConfirming(false)} className="rounded-full border border-(--border-hairline) px-3 py-1">
              {t('views.common.cancel')}
            </button>
          </>
        ) : (
          <button type="button" onClick={() => setConfirming(true)} className="rounded-full border border-(--border-hairline) px-3 py-1 text-(--danger,#d64545)">
            {t('views.common.delete')}
          </button>
        )}
      </div>
      <div className="grid grid-cols-2 gap-2">
        {figures.map(([label, value]) => (
          <div key={label} className="rounded-(--radius-card) bg-(--surface-hover) p-3">
            <p className="text-xs text-(--text-secondary)">{label}</p>
            <p className="text-lg font-semibold" style={{ color }}>
              {value}
            </p>
          </div>
        ))}
      </div>
      <div>
        <div className="mb-2 flex items-center justify-between">
          <button type="button" aria-label={t('views.habits.previousMonth')} onClick={() => setMonth(new Date(month.getFullYear(), month.getMonth() - 1, 1))} className="rounded-full p-1 hover:bg-(--surface-hover)">
            <ChevronLeft size={16} aria-hidden="true" />
          </button>
          <span className="font-medium">{formatDate(month, { month: 'long', year: 'numeric' })}</span>
          <button type="button" aria-label={t('views.habits.nextMonth')} disabled={isCurrentMonth} onClick={() => setMonth(new Date(month.getFullYear(), month.getMonth() + 1, 1))} className="rounded-full p-1 hover:bg-(--surface-hover) disabled:opacity-40">
            <ChevronRight size={16} aria-hidden="true" />
          </button>
        </div>
        <div className="grid grid-cols-7 gap-1 text-center text-xs">
          {[1, 2, 3, 4, 5, 6, 7].map((day) => (
            <span key={day} className="text-(--text-secondary)">
              {weekdayName(day, 'narrow')}
            </span>
          ))}
          {Array.from({ length: blanks }, (_, i) => (
            <span key={`b${i}`} />
          ))}
          {Array.from({ length: count }, (_, i) => {
            const date = new Date(month.getFullYear(), month.getMonth(), i + 1);
            const key = localDateKey(date);
            const done = byDay.has(key);
            return (
              <button
                key={key}
                type="button"
                disabled={key > today}
                aria-pressed={done}
                aria-label={t('views.habits.checkinDate', { date: formatDate(date, { month: 'short', day: 'numeric' }) })}
                onClick={() => props.onToggleDate(habit.id, key)}
                className="mx-auto h-8 w-8 rounded-full text-sm disabled:opacity-30"
                style={done ? { backgroundColor: color, color: '#fff' } : undefined}
              >
                {i + 1}
              </button>
            );
          })}
        </div>
      </div>
      <div>
        <h3 className="mb-1 text-sm font-semibold">{t('views.habits.monthHistory')}</h3>
        {history.length === 0 ? <p className="text-sm text-(--text-secondary)">{t('views.habits.emptyMonth')}</p> : null}
        <ul className="flex flex-col gap-1 text-sm">
          {history.map((checkin) => (
            <li key={checkin.id}>
              {formatDate(new Date(`${checkin.checkinDate}T12:00:00`), { month: 'short', day: 'numeric' })}
              {checkin.count > 1 ? ` · ${t('views.habits.checkinCount', { count: checkin.count })}` : ''}
              {checkin.note ? <span className="ml-2 text-(--text-secondary)">{checkin.note}</span> : null}
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}

export function HabitsPage(props: HabitsPageProps) {
  const { t } = useI18n();
  const wide = useWide();
  const [tab, setTab] = useState<'active' | 'archived'>('active');
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [editor, setEditor] = useState<{ habit: HabitView | null } | null>(null);
  const tabHabits = props.habits.filter((habit) => habit.archived === (tab === 'archived'));
  const shown = tabHabits.find((habit) => habit.id === selectedId) ?? (wide ? tabHabits[0] : undefined);

  const detail = shown ? (
    <HabitDetail
      key={shown.id}
      habit={shown}
      checkins={props.checkins}
      now={props.now}
      onToggleDate={props.onToggleDate}
      onToggleArchive={() => {
        props.onSetArchived(shown.id, !shown.archived);
        setSheetOpen(false);
      }}
      onEdit={() => {
        setSheetOpen(false);
        setEditor({ habit: shown });
      }}
      onDelete={() => {
        props.onDeleteHabit(shown.id);
        setSelectedId(null);
        setSheetOpen(false);
      }}
      onClose={wide ? undefined : () => setSheetOpen(false)}
    />
  ) : null;

  return (
    <div className="flex h-full gap-6 overflow-y-auto p-6" data-testid="habits-page">
      <div className="min-w-0 flex-1">
        <HabitList
          habits={tabHabits}
          days={props.days}
          checkins={props.checkins}
          selectedId={shown?.id ?? null}
          tab={tab}
          onTab={(next) => {
            setTab(next);
            setSelectedId(null);
          }}
          onSelect={(id) => {
            setSelectedId(id);
            setSheetOpen(true);
          }}
          onToggleDate={props.onToggleDate}
          onAdd={() => setEditor({ habit: null })}
        />
      </div>
      {wide ? (
        <aside className="w-[400px] shrink-0 self-start rounded-(--radius-card) bg-(--surface) shadow-[var(--card-shadow)]">
          {detail ?? <p className="p-6 text-sm text-(--text-secondary)">{t('views.habits.selectHabit')}</p>}
        </aside>
      ) : (
        <SheetDialog open={sheetOpen && Boolean(shown)} onDismiss={() => setSheetOpen(false)} title={t('views.habits.details')}>
          {detail}
        </SheetDialog>
      )}
      <HabitEditorSheet open={Boolean(editor)} habit={editor?.habit ?? null} onSubmit={props.onSaveHabit} onDismiss={() => setEditor(null)} />
    </div>
  );
}

export default HabitsPage;
