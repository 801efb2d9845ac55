// The main window's answer to "open" on a reminder card: the tasks page with that task selected.
import { useEffect, useRef } from 'react';
import { onDesktopTaskReminderOpen } from './shellBridge';

/** Subscribes while mounted; `select` receives the task id after the route moved to "/tasks". */
export function useReminderOpen(select: (taskId: string) => void): void {
  const latest = useRef(select);
  useEffect(() => {
    latest.current = select;
  });
  useEffect(() => {
    let live = true;
    const subscription = onDesktopTaskReminderOpen((taskId) => {
      if (!live) return;
      window.location.hash = '/tasks';
      latest.current(taskId);
    }).catch((error: unknown) => {
      console.error('Tovimar reminder navigation listener failed', error);
      return null;
    });
    return () => {
      live = false;
      void subscription.then((unlisten) => unlisten?.());
    };
  }, []);
}
