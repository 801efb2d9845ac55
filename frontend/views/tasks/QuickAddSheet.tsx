// The narrow layout's composer sheet: a bottom sheet that stays above the on-screen keyboard.

import { AnimatePresence, motion, useReducedMotion } from 'framer-motion';
import { X } from 'lucide-react';
import { useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../i18n';
import { useFocusIntoView, useKeyboardInset } from '../common/useKeyboardInset';

export interface QuickAddSheetProps {
  open: boolean;
  onClose(): void;
  title: string;
  children: ReactNode;
}

function SheetBody({ onClose, title, children }: Omit<QuickAddSheetProps, 'open'>) {
  const { t } = useI18n();
  const reduced = useReducedMotion();
  const keyboard = useKeyboardInset();
  const body = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useFocusIntoView(body, keyboard.keyboardInset);
  return (
    <div
      className="fixed inset-0 z-[45]"
      data-sheet-dialog="45"
      onKeyDown={(event) => {
        if (event.key === 'Escape' && !event.defaultPrevented) {
          event.stopPropagation();
          onClose();
        }
      }}
    >
      <motion.div
        aria-hidden="true"
        className="absolute inset-0 bg-black/40"
        initial={reduced ? false : { opacity: 0 }}
        animate={{ opacity: 1 }}
        exit={{ opacity: 0 }}
        onMouseDown={(event) => {
          if (event.target === event.currentTarget) onClose();
        }}
      />
      <motion.div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        initial={reduced ? false : { y: '100%' }}
        animate={{ y: 0 }}
        exit={reduced ? { opacity: 0 } : { y: '100%' }}
        transition={reduced ? { duration: 0 } : { type: 'spring', stiffness: 420, damping: 32 }}
        className="absolute inset-x-0 bottom-0 flex flex-col rounded-t-2xl bg-[var(--canvas)] text-[var(--text-primary)] shadow-2xl"
        style={{ maxHeight: keyboard.availableHeight ?? undefined, bottom: keyboard.keyboardInset }}
      >
        <div className="flex items-center px-4 pt-3">
          <h2 id={titleId} className="flex-1 text-base font-semibold">
            {title}
          </h2>
          <button type="button" aria-label={t('tasks.close')} onClick={onClose} className="rounded-lg p-1.5 hover:bg-[var(--surface-hover)]">
            <X aria-hidden="true" size={18} />
          </button>
        </div>
        <div ref={body} className="overflow-y-auto px-3 pt-2" style={{ paddingBottom: keyboard.keyboardInset + 16 }}>
          {children}
        </div>
      </motion.div>
    </div>
  );
}

export function QuickAddSheet({ open, ...rest }: QuickAddSheetProps) {
  if (typeof document === 'undefined') return null;
  return createPortal(<AnimatePresence>{open ? <SheetBody {...rest} /> : null}</AnimatePresence>, document.body);
}
