// A short-lived notice with an undo button and a bar that shrinks until it expires.

import { motion, useReducedMotion } from 'framer-motion';
import { useState } from 'react';
import { useI18n } from '../../i18n';

export interface UndoNotice {
  count: number;
  /** Milliseconds the notice lasts. */
  duration: number;
  /** Epoch milliseconds. */
  expiresAt: number;
  undo(): Promise<void> | void;
}

export interface UndoToastProps {
  label: string;
  notice: UndoNotice;
  onUndo(): void;
  /** The undo button's accessible name; "Undo: <label>" when absent. */
  undoLabel?: string;
}

export function UndoToast({ label, notice, onUndo, undoLabel }: UndoToastProps) {
  const { t } = useI18n();
  const reduced = useReducedMotion();
  // The bar starts from the share that is left when the toast appears.
  const [start] = useState(() => {
    const left = Math.max(0, notice.expiresAt - Date.now());
    return { fraction: notice.duration > 0 ? Math.min(1, left / notice.duration) : 0, left };
  });
  return (
    <div
      role="status"
      className="pointer-events-auto relative flex min-w-64 items-center gap-4 overflow-hidden rounded-xl bg-[var(--text-primary)] px-4 py-2.5 text-sm text-[var(--canvas)] shadow-lg"
    >
      <span className="flex-1 truncate">{label}</span>
      <button
        type="button"
        onClick={onUndo}
        aria-label={undoLabel ?? t('tasks.undoNotice', { label })}
        className="rounded-md px-2 py-1 font-semibold text-[var(--accent)] hover:bg-white/10"
      >
        {t('tasks.undo')}
      </button>
      <motion.span
        aria-hidden="true"
        className="absolute bottom-0 left-0 h-[2px] w-full origin-left bg-[var(--accent)]"
        initial={{ scaleX: start.fraction }}
        animate={{ scaleX: 0 }}
        transition={{ duration: reduced ? 0 : start.left / 1000, ease: 'linear' }}
      />
    </div>
  );
}
