// A delete confirmation: the question, cancel (focused first) and the confirming button.

import { useState } from 'react';
import { useI18n } from '../../i18n';
import { SheetDialog } from './SheetDialog';

export interface ConfirmSheetProps {
  open: boolean;
  title: string;
  description: string;
  /** Resolves when done; a failure keeps the sheet open (the caller reports it). */
  onConfirm: () => Promise<boolean>;
  onClose: () => void;
}

export function ConfirmSheet({ open, title, description, onConfirm, onClose }: ConfirmSheetProps) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const confirm = async (): Promise<void> => {
    if (busy) return;
    setBusy(true);
    try {
      if (await onConfirm()) onClose();
    } finally {
      setBusy(false);
    }
  };
  return (
    <SheetDialog open={open} onDismiss={onClose} title={title} placement="bottom">
      <div className="flex flex-col gap-4 px-5 pt-4 pb-5">
        <h2 className="text-base font-semibold">{title}</h2>
        <p className="text-sm text-(--text-secondary)">{description}</p>
        <div className="flex justify-end gap-2">
          <button type="button" data-sheet-autofocus onClick={onClose} className="h-9 rounded-(--radius-control) px-4 text-sm text-(--text-secondary) hover:bg-(--surface-hover)">
            {t('app.cancel')}
          </button>
          <button
            type="button"
            disabled={busy}
            onClick={() => void confirm()}
            className="h-9 rounded-(--radius-control) bg-(--priority-high) px-4 text-sm font-medium text-white disabled:opacity-50"
          >
            {t('app.confirmDelete')}
          </button>
        </div>
      </div>
    </SheetDialog>
  );
}
