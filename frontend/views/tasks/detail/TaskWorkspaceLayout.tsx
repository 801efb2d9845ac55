// The task list with the selected task's detail: docked beside the list on wide windows, a
// sheet over it otherwise.

import { AnimatePresence, motion, useReducedMotion } from 'framer-motion';
import { useState, type ReactNode } from 'react';
import { useI18n } from '../../../i18n';
import { SheetDialog } from '../../overlays/SheetDialog';

export type DetailPresentation = 'docked' | 'overlay' | 'mobile';

export interface TaskDetailPanelProps {
  presentation: DetailPresentation;
  /** The detail content, or null when no task is selected. */
  children: ReactNode | null;
  onClose(): void;
  /** Called when the docked detail's leaving animation has finished. */
  onExited?(): void;
}

export function TaskDetailPanel({ presentation, children, onClose, onExited }: TaskDetailPanelProps) {
  const { t } = useI18n();
  const reduced = useReducedMotion();
  if (presentation === 'docked') {
    return (
      <AnimatePresence onExitComplete={onExited}>
        {children ? (
          <motion.aside
            key="detail"
            aria-label={t('tasks.details')}
            initial={reduced ? false : { opacity: 0, x: 28 }}
            animate={{ opacity: 1, x: 0 }}
            exit={reduced ? { opacity: 0, transition: { duration: 0 } } : { opacity: 0, x: 28 }}
            transition={{ duration: reduced ? 0 : 0.22 }}
            className="h-full min-h-0 border-l border-[var(--border-hairline)]"
          >
            {children}
          </motion.aside>
        ) : null}
      </AnimatePresence>
    );
  }
  return (
    <SheetDialog
      open={children !== null}
      onDismiss={onClose}
      title={t('tasks.details')}
      subtleBackdrop={presentation === 'overlay'}
      className={presentation === 'overlay' ? 'task-detail-overlay' : ''}
    >
      {children}
    </SheetDialog>
  );
}

export interface TaskWorkspaceLayoutProps {
  viewport: DetailPresentation;
  selectedTaskId: string | null;
  /** The detail content for the selected task (keyed by the task id), or null. */
  detail: ReactNode | null;
  onCloseDetail(): void;
  children: ReactNode;
}

export function TaskWorkspaceLayout({ viewport, selectedTaskId, detail, onCloseDetail, children }: TaskWorkspaceLayoutProps) {
  const reduced = useReducedMotion();
  // The grid stays two columns until the docked detail has finished leaving.
  const [leaving, setLeaving] = useState(false);
  const [shown, setShown] = useState<string | null>(selectedTaskId);
  if (shown !== selectedTaskId) {
    setShown(selectedTaskId);
    if (selectedTaskId === null && viewport === 'docked' && !reduced) setLeaving(true);
  }
  const docked = viewport === 'docked' && (selectedTaskId !== null || leaving);
  return (
    <div className={`task-workspace h-full ${docked ? 'task-workspace-docked' : ''}`}>
      <div className="task-workspace-list">
        <div className="task-list-content h-full">{children}</div>
      </div>
      {viewport === 'docked' ? (
        <TaskDetailPanel presentation="docked" onClose={onCloseDetail} onExited={() => setLeaving(false)}>
          {selectedTaskId !== null ? detail : null}
        </TaskDetailPanel>
      ) : (
        <TaskDetailPanel presentation={viewport} onClose={onCloseDetail}>
          {selectedTaskId !== null ? detail : null}
        </TaskDetailPanel>
      )}
    </div>
  );
}
