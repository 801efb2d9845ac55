// What floats over the calendar: the date toast of a page turn, the overflow list of a day's lanes
// past the third, the error notice and the completion's undo toast.

import { useEffect } from 'react';
import { useI18n } from '../../i18n';
import { UndoToast } from '../common/UndoToast';
import { formatClock } from './timeAxis';
import type { CalendarPageModel } from './useCalendarPage';
import { Menu } from '../common/Menu';

/** Closes the view menu and the overflow list on a press outside them or Escape, and the list on scroll or resize. */
export function useMenuDismiss(model: CalendarPageModel, menuRef: React.RefObject<HTMLDivElement | null>): void {
  const { dispatch } = model;
  const { menu, overflow, view, anchor } = model.state;
  useEffect(() => {
    if (!menu && !overflow) return;
    const onDown = (event: PointerEvent): void => {
      const target = event.target as Node;
      if (menuRef.current?.contains(target)) return;
      if ((target as HTMLElement).closest?.('[data-menu-toggle]')) return;
      dispatch({ type: 'dismissMenus' });
    };
    const onKey = (event: KeyboardEvent): void => {
      if (event.key === 'Escape') dispatch({ type: 'dismissMenus' });
    };
    const close = (): void => dispatch({ type: 'overflow', overflow: null });
    window.addEventListener('pointerdown', onDown);
    window.addEventListener('keydown', onKey);
    window.addEventListener('resize', close);
    window.addEventListener('scroll', close, true);
    return () => {
      window.removeEventListener('pointerdown', onDown);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('resize', close);
      window.removeEventListener('scroll', close, true);
    };
  }, [menu, overflow, dispatch, menuRef]);
  useEffect(() => dispatch({ type: 'overflow', overflow: null }), [view, anchor, dispatch]);
}

export function CalendarNotices({ model, menuRef, onOpenTask }: { model: CalendarPageModel; menuRef: React.RefObject<HTMLDivElement | null>; onOpenTask(id: string): void }) {
  const { t } = useI18n();
  const { state, dispatch, undoCompletion } = model;
  const { toast, overflow, notice, undo } = state;
  return (
    <>
      {toast ? (
        <div role="status" className="pointer-events-none absolute top-24 left-1/2 z-50 -translate-x-1/2 rounded-full bg-black/75 px-3 py-1 text-xs text-white">
          {toast}
        </div>
      ) : null}
      {overflow ? (
        <Menu ref={menuRef} label={t('calendar.moreTasksCount', { count: overflow.blocks.length })} onClose={() => dispatch({ type: 'overflow', overflow: null })} className="fixed z-50 w-60 rounded-xl border border-(--border-hairline) bg-(--surface) p-2 shadow-xl" style={{ left: overflow.left, top: overflow.top }}>
          <div className="px-2 py-1 text-xs font-semibold text-(--text-muted)">{t('calendar.moreTasksCount', { count: overflow.blocks.length })}</div>
          {overflow.blocks.map((block) => (
            <button
              key={block.task.id}
              type="button"
              role="menuitem"
              onClick={() => {
                dispatch({ type: 'overflow', overflow: null });
                onOpenTask(block.task.id);
              }}
              className="flex w-full items-center gap-2 rounded-lg px-2 py-1 text-left text-sm hover:bg-(--surface-hover)"
            >
              <span className="text-xs text-(--text-muted) tabular-nums">{block.allDay ? t('calendar.allDay') : formatClock(block.range.start)}</span>
              <span className="truncate text-(--text-primary)">{block.task.title}</span>
            </button>
          ))}
        </Menu>
      ) : null}
      {notice ? (
        <div role="alert" className="absolute bottom-16 left-1/2 z-50 flex -translate-x-1/2 items-center gap-2 rounded-lg bg-(--priority-high) px-3 py-2 text-sm text-white shadow-lg">
          <span>{notice}</span>
          <button type="button" onClick={() => dispatch({ type: 'notice', text: '' })} aria-label={t('calendar.dismissNotice')} className="font-bold">
            ×
          </button>
        </div>
      ) : null}
      {undo ? (
        <div className="absolute bottom-4 left-1/2 z-50 -translate-x-1/2">
          <UndoToast label={t('tasks.completed')} notice={undo} onUndo={undoCompletion} undoLabel={t('calendar.undoCompletion')} />
        </div>
      ) : null}
    </>
  );
}
