// The desktop widget: today's tasks of the signed-in user on a translucent panel, quick add,
// completion, pinning, the panel's opacity and the focus status the main window reports.
import { Check, Circle, LockKeyhole, Pin, PinOff, Plus } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { todayKey } from '../../domain/dayKeys';
import { deleteEntity, upsertEntity, useEntityRecords } from '../../data/entityAccess';
import { useCurrentUserId } from '../../data/sessionUser';
import { newTaskRecord, nextSortOrder, toggleTaskCompletion } from '../../domain/taskRules';
import { formatDate, useI18n, type MessageKey } from '../../i18n';
import {
  getDesktopWidget,
  getWidgetPinned,
  onDesktopWidgetOpacity,
  onDesktopWidgetUpdate,
  sendNativeToast,
  setWidgetOpacity,
  setWidgetPinned,
  showMainWindow,
  type UnlistenFn,
} from '../shellBridge';
import { normalizeFocusStatus, todayTasks, type WidgetFocusStatus } from './widgetTasks';

const writes = { upsertEntity, deleteEntity };
const priorityColours = ['', '#7C8AA5', '#F59E0B', '#E54D42'];
const TODAY_TICK_MS = 60000;

function refreshOpacity(set: (value: number) => void): void {
  getDesktopWidget().then(
    (status) => {
      if (status && typeof status.opacity === 'number') set(status.opacity);
    },
    () => undefined,
  );
}

export function DesktopWidgetApp() {
  const { t } = useI18n();
  const [today, setToday] = useState(() => todayKey());
  const [override, setOverride] = useState<WidgetFocusStatus | null>(null);
  const [draft, setDraft] = useState('');
  const [opacity, setOpacity] = useState(0.86);
  const [pinned, setPinned] = useState(false);
  const [message, setMessage] = useState('');
  const userId = useCurrentUserId();
  const tasks = useEntityRecords('task');
  const sessions = useEntityRecords('focusSession');
  const signedIn = userId !== '';

  useEffect(() => {
    const tick = setInterval(() => setToday(todayKey()), TODAY_TICK_MS);
    getWidgetPinned().then(
      (answer) => {
        if (typeof answer === 'boolean') setPinned(answer);
      },
      () => undefined,
    );
    refreshOpacity(setOpacity);
    const settle = (p: Promise<UnlistenFn>): Promise<UnlistenFn | null> => p.catch(() => null);
    const subscriptions = [
      settle(
        onDesktopWidgetUpdate((text) => {
          setOverride(normalizeFocusStatus(text));
          setToday(todayKey());
          refreshOpacity(setOpacity);
        }),
      ),
      settle(onDesktopWidgetOpacity((value) => setOpacity(value))),
    ];
    return () => {
      clearInterval(tick);
      void Promise.all(subscriptions).then((all) => all.forEach((unlisten) => void unlisten?.()));
    };
  }, []);

  const listed = todayTasks(tasks, today);
  const remaining = signedIn ? listed.filter((task) => task.status !== 'completed').length : 0;
  const session = sessions.find((s) => s.status === 'running' || s.status === 'paused');
  const shown: WidgetFocusStatus | null = override ?? (session ? (session.status as WidgetFocusStatus) : null);
  const focusKey: MessageKey = shown === 'running' ? 'views.focus.focusing' : shown === 'paused' ? 'views.widget.focusPaused' : 'views.widget.noFocus';

  const changeOpacity = (value: number): void => {
    setOpacity(value);
    setWidgetOpacity(value).catch(() => setMessage(t('views.widget.opacityFailed')));
  };
  const togglePin = (): void => {
    setWidgetPinned(!pinned).then(
      () => setPinned(!pinned),
      () => setMessage(t('views.widget.pinFailed')),
    );
  };
  const add = (event: FormEvent): void => {
    event.preventDefault();
    const title = draft.trim();
    if (!signedIn || !title) return;
    const fields = newTaskRecord(userId, title, null, 0, todayKey(), [], nextSortOrder(tasks));
    upsertEntity('task', crypto.randomUUID(), fields).then(
      () => {
        setDraft('');
        setMessage('');
      },
      () => setMessage(t('views.widget.addFailed')),
    );
  };
  const toggle = (task: (typeof listed)[number]): void => {
    const wasOpen = task.status !== 'completed';
    toggleTaskCompletion(writes, task).then(
      () => {
        if (wasOpen) void sendNativeToast('Tovimar', t('views.widget.completedTask', { title: task.title }));
        setMessage('');
      },
      () => setMessage(t('views.widget.updateFailed')),
    );
  };

  return (
    <div className="desktop-widget-shell min-h-screen p-3 text-[#36352f]">
      <div className="desktop-widget-panel flex h-[calc(100vh-1.5rem)] min-h-[22rem] flex-col overflow-hidden rounded-[calc(26*var(--u))] border border-white/65 shadow-[0_16px_42px_rgba(54,53,47,.14)] backdrop-blur-2xl">
        <header data-tovimar-drag-region="" className="flex items-start justify-between gap-2 px-5 pt-5">
          <div data-tovimar-drag-region="">
            <p data-tovimar-drag-region="" className="text-11 font-medium tracking-[0.16em] text-[#8f9086]">
              {t('views.widget.brandingToday')}
            </p>
            <h1 data-tovimar-drag-region="" className="widget-heading text-lg font-semibold text-[#45453f]">
              {t('views.widget.todayTasks')}
            </h1>
          </div>
          <button
            type="button"
            onClick={togglePin}
            aria-label={t(pinned ? 'views.widget.unpin' : 'views.widget.pin')}
            aria-pressed={pinned}
            className="grid size-9 place-items-center rounded-full text-[#73766f] hover:bg-white/60 hover:text-[#536c61]"
          >
            {pinned ? <Pin size={16} aria-hidden="true" /> : <PinOff size={16} aria-hidden="true" />}
          </button>
        </header>
        <p className="px-5 pt-1 text-xs text-[#8a8981]">
          {formatDate(new Date(), { weekday: 'long', month: 'long', day: 'numeric' })}
          <span className="text-[#a3a197]"> · {t('views.widget.incomplete', { count: remaining })}</span>
          {signedIn && <span> · {t(focusKey)}</span>}
        </p>
        {signedIn ? (
          <>
            <ul className="mt-3 min-h-0 flex-1 overflow-y-auto px-3" aria-label={t('views.widget.todayTasks')}>
              {listed.length === 0 ? (
                <li className="grid h-full place-items-center text-sm text-[#98978d]">{t('views.widget.noTasksToday')}</li>
              ) : (
                listed.map((task) => {
                  const done = task.status === 'completed';
                  return (
                    <li key={task.id} className="flex min-h-12 items-center gap-2 rounded-xl px-2 hover:bg-white/35">
                      <button
                        type="button"
                        onClick={() => toggle(task)}
                        aria-label={t(done ? 'views.widget.reopenTask' : 'views.widget.completeTask')}
                        className="grid size-8 shrink-0 place-items-center rounded-full text-[#7c9383]"
                      >
                        {done ? <Check size={17} aria-hidden="true" /> : <Circle size={17} strokeWidth={1.7} aria-hidden="true" />}
                      </button>
                      <span className={`widget-task-title min-w-0 flex-1 truncate text-13 ${done ? 'widget-task-done text-[#aaa99f] line-through' : 'text-[#53534c]'}`}>
                        {task.title}
                      </span>
                      {task.priority > 0 && (
                        <span
                          role="img"
                          aria-label={t('views.widget.priority', { priority: task.priority })}
                          className="size-1.5 shrink-0 rounded-full"
                          style={{ backgroundColor: priorityColours[task.priority] ?? priorityColours[1] }}
                        />
                      )}
                    </li>
                  );
                })
              )}
            </ul>
            <form onSubmit={add} className="widget-add mx-3 mb-3 flex items-center gap-2 rounded-xl border border-white/70 bg-white/30 px-3 py-2">
              <Plus size={16} className="shrink-0 text-[#849587]" aria-hidden="true" />
              <input
                value={draft}
                onChange={(e) => setDraft(e.target.value)}
                aria-label={t('views.widget.addTaskToday')}
                placeholder={t('views.widget.addTaskTodayPlaceholder')}
                className="widget-add-input min-w-0 flex-1 bg-transparent text-13 text-[#4e504a] outline-none"
              />
              {draft.trim() !== '' && (
                <button type="submit" className="text-13 font-medium text-[#688171]">
                  {t('views.common.add')}
                </button>
              )}
            </form>
          </>
        ) : (
          <div className="flex flex-1 flex-col items-center justify-center gap-3 px-6 text-center">
            <LockKeyhole size={23} className="text-[#8e9b8f]" aria-hidden="true" />
            <p className="text-sm text-[#77786f]">{t('views.widget.signInPrompt')}</p>
            <button
              type="button"
              onClick={() => void showMainWindow().catch(() => undefined)}
              className="rounded-full bg-[#728c7d] px-4 py-2 text-sm text-white hover:bg-[#627c6d]"
            >
              {t('views.widget.openTovimar')}
            </button>
          </div>
        )}
        <footer className="flex items-center gap-2 border-t border-white/45 px-5 py-3">
          <label htmlFor="widget-opacity" className="text-11 text-[#898980]">
            {t('views.widget.opacity')}
          </label>
          <input
            id="widget-opacity"
            type="range"
            className="morandi-slider flex-1"
            min={0.38}
            max={0.98}
            step={0.02}
            value={opacity}
            onChange={(e) => changeOpacity(Number(e.target.value))}
            aria-label={t('views.widget.widgetOpacity')}
          />
          <span className="w-8 text-right text-10 tabular-nums text-[#98978d]">{Math.round(opacity * 100)}%</span>
        </footer>
        {message && (
          <p role="status" className="px-5 pb-2 text-11 text-[#a86860]">
            {message}
          </p>
        )}
      </div>
    </div>
  );
}
