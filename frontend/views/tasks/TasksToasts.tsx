// The completion and rollover undo toasts at the bottom of the tasks page.

import { AnimatePresence, motion } from 'framer-motion';
import { useI18n } from '../../i18n';
import { UndoToast, type UndoNotice } from '../common/UndoToast';

export function TasksToasts({
  completion,
  rollover,
  onUndo,
}: {
  completion: UndoNotice | null;
  rollover: UndoNotice | null;
  onUndo(kind: 'completion' | 'rollover'): void;
}) {
  const { t } = useI18n();
  return (
    <div className="pointer-events-none absolute inset-x-0 bottom-4 z-40 flex flex-col items-center gap-2">
      <AnimatePresence>
        {completion ? (
          <motion.div key={`c${completion.expiresAt}`} initial={{ opacity: 0, y: 8 }} animate={{ opacity: 1, y: 0 }} exit={{ opacity: 0 }}>
            <UndoToast label={t('tasks.completionNotice', { count: completion.count })} notice={completion} onUndo={() => onUndo('completion')} />
          </motion.div>
        ) : null}
        {rollover ? (
          <motion.div key={`r${rollover.expiresAt}`} initial={{ opacity: 0, y: 8 }} animate={{ opacity: 1, y: 0 }} exit={{ opacity: 0 }}>
            <UndoToast label={t('tasks.rolloverNotice', { count: rollover.count })} notice={rollover} onUndo={() => onUndo('rollover')} />
          </motion.div>
        ) : null}
      </AnimatePresence>
    </div>
  );
}
