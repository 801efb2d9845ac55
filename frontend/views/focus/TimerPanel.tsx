// The timer panel of the focus page: the mode switch, the linked target, the dial and the
// start, pause, finish and abandon controls with the page's notices.

import { motion, useReducedMotion } from 'framer-motion';
import { Pause, Play, Plus, Square, X } from 'lucide-react';
import type { HabitView } from '../../domain/habits';
import type { TaskView } from '../../domain/taskRules';
import { useI18n } from '../../i18n';
import { spring } from '../overlays/SheetDialog';
import { FocusDial } from './FocusDial';
import { sessionTarget } from './focusTarget';
import { TargetPicker } from './TargetPicker';
import type { FocusController } from './useFocusController';
import type { FocusPageState } from './useFocusPage';

export function TimerPanel({
  controller,
  page,
  tasks,
  habits,
  dialSize,
}: {
  controller: FocusController;
  page: FocusPageState;
  tasks: readonly TaskView[];
  habits: readonly HabitView[];
  dialSize: number;
}) {
  const { t } = useI18n();
  const { active } = controller;
  const current = active ? sessionTarget(active, page.links) : page.target;
  // The controls slide to their new places when Finish and abandon come and go.
  const reduced = useReducedMotion();
  const buttonMotion = reduced ? { duration: 0 } : spring;
  return (
    <section className="flex flex-col items-center gap-4 rounded-(--radius-card) bg-(--surface) p-6 shadow-[var(--card-shadow)] lg:w-[380px] lg:shrink-0">
      <div className="flex w-full items-center justify-between">
        <h1 className="text-xl font-semibold">{t('views.focus.pomodoroFocus')}</h1>
        <button type="button" aria-label={t('views.focus.logSession')} title={t('views.focus.logSession')} onClick={() => page.setManualOpen(true)} className="rounded-full p-1.5 hover:bg-(--surface-hover)">
          <Plus size={18} aria-hidden="true" />
        </button>
      </div>
      <div className="flex rounded-full bg-(--surface-hover) p-1" role="group">
        {(['pomodoro', 'stopwatch'] as const).map((value) => (
          <button
            key={value}
            type="button"
            aria-pressed={page.shownMode === value}
            disabled={Boolean(active) || page.busy}
            onClick={() => page.setMode(value)}
            className="rounded-full px-4 py-1 text-sm aria-pressed:bg-(--surface) aria-pressed:shadow-sm disabled:opacity-60"
          >
            {t(value === 'pomodoro' ? 'views.focus.pomodoro' : 'views.focus.stopwatch')}
          </button>
        ))}
      </div>
      <div className="relative">
        <button
          type="button"
          disabled={page.busy}
          onClick={() => page.setPickerFor(page.pickerFor === 'timer' ? null : 'timer')}
          className="max-w-[300px] truncate rounded-full border border-(--border-hairline) px-4 py-1 text-sm"
        >
          {page.targetName(current) ?? t('views.nav.focus')}
        </button>
        {page.pickerFor === 'timer' ? (
          <TargetPicker tasks={tasks} habits={habits} current={current} onChoose={page.chooseTarget} onClose={() => page.setPickerFor(null)} />
        ) : null}
      </div>
      <FocusDial
        size={dialSize}
        mode={page.shownMode}
        seconds={page.seconds}
        plannedMinutes={page.plannedMinutes}
        status={active ? (active.status === 'paused' ? 'paused' : 'running') : 'idle'}
        onChooseMinutes={page.setMinutes}
      />
      <div className="flex items-center gap-3">
        <motion.button layout transition={buttonMotion} type="button" disabled={page.busy} onClick={page.startOrPause} className="flex items-center gap-2 rounded-full bg-(--accent) px-6 py-2 text-(--on-accent) disabled:opacity-60">
          {active?.status === 'running' ? <Pause size={16} aria-hidden="true" /> : <Play size={16} aria-hidden="true" />}
          {t(active?.status === 'running' ? 'views.focus.pause' : active ? 'views.focus.continue' : 'views.focus.start')}
        </motion.button>
        {active ? (
          <>
            <motion.button layout transition={buttonMotion} type="button" disabled={page.busy} title={t('views.focus.finishAndRecord')} onClick={() => void page.finishActive()} className="flex items-center gap-2 rounded-full border border-(--border-hairline) px-4 py-2 disabled:opacity-60">
              <Square size={14} aria-hidden="true" />
              {t('views.focus.finish')}
            </motion.button>
            <motion.button layout transition={buttonMotion} type="button" disabled={page.busy} title={t('views.focus.abandonSession')} aria-label={t('views.focus.abandonSession')} onClick={() => void page.pressAbandon()} className="rounded-full border border-(--border-hairline) p-2 disabled:opacity-60">
              <X size={16} aria-hidden="true" />
            </motion.button>
          </>
        ) : null}
      </div>
      {controller.notice ? <p role="status" className="text-sm text-(--danger,#d64545)">{controller.notice}</p> : null}
      {controller.toast ? <p role="status" className="text-sm text-(--text-secondary)">{controller.toast}</p> : null}
      {page.abandonArmed ? <p role="status" className="text-sm text-(--text-secondary)">{t('views.focus.abandonConfirm')}</p> : null}
    </section>
  );
}
