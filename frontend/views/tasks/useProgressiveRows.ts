// Long sections mount only the rows in and near the viewport (WindowedRows). Until the page
// has a layout to measure, a long list is drawn in parts instead: its first rows at once, the
// rest over the following frames, so a change of list is on screen before thousands of rows are built.

import { useEffect, useState } from 'react';
import { FIRST_ROWS, firstRows, MORE_ROWS, type TaskSections } from './taskListView';

export function useProgressiveRows<V>(listKey: string, sections: Pick<TaskSections<V>, 'overdue' | 'open' | 'done'>, scroller: HTMLElement | null) {
  const [drawn, setDrawn] = useState({ key: listKey, count: FIRST_ROWS });
  if (drawn.key !== listKey) setDrawn({ key: listKey, count: FIRST_ROWS });
  const rows = firstRows(sections, drawn.key === listKey ? drawn.count : FIRST_ROWS);
  useEffect(() => {
    if (drawn.key !== listKey || rows.total <= drawn.count) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // After the frame that shows the rows so far, so each part is painted before the next is built.
    const frame = requestAnimationFrame(() => {
      if ((scroller?.clientHeight ?? 0) > 0) return;
      timer = setTimeout(() => setDrawn((d) => (d.key === listKey ? { key: listKey, count: d.count + MORE_ROWS } : d)), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [drawn, listKey, rows.total, scroller]);
  return rows;
}
