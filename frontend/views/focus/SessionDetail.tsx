// One past session in a sheet: relink it, edit its note (saved on closing) or delete it.

import { Trash2 } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import type { FocusSessionRecord } from '../../ground/entities';
import { focusDayLabel, focusSessionDay, focusSessionSpan, formatFocusDuration } from '../../domain/focusRules';
import { useI18n } from '../../i18n';
import { SheetDialog } from '../overlays/SheetDialog';

export function SessionDetail(props: {
  session: FocusSessionRecord;
  title: string;
  today: string;
  onRelink: () => void;
  picker: ReactNode;
  onSaveNote: (text: string) => Promise<boolean>;
  onDelete: () => Promise<void>;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const { session } = props;
  const [text, setText] = useState(session.note ?? '');
  const span = focusSessionSpan(session);
  const close = async (): Promise<void> => {
    if (text.trim() !== (session.note ?? '').trim() && !(await props.onSaveNote(text.trim()))) return;
    props.onClose();
  };
  return (
    <SheetDialog open onDismiss={close} title={t('views.focus.history')}>
      <div className="flex flex-col gap-3 p-4">
        <div className="relative flex items-center gap-2">
          <span className="min-w-0 flex-1 truncate font-medium" title={props.title}>{props.title}</span>
          <button type="button" onClick={props.onRelink} className="rounded-full border border-(--border-hairline) px-3 py-1 text-sm">
            {t('views.focus.changeLink')}
          </button>
          {props.picker}
        </div>
        <p className="text-sm text-(--text-secondary)">
          {`${focusDayLabel(focusSessionDay(session), props.today)} ${span.start} - ${span.end} · ${formatFocusDuration(session.actualSeconds)}`}
        </p>
        <textarea rows={5} aria-label={t('views.focus.note')} value={text} onChange={(event) => setText(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent p-2 text-sm" />
        <button type="button" onClick={() => void props.onDelete()} className="flex items-center gap-2 self-start rounded-full px-3 py-1 text-sm text-(--danger,#d64545) hover:bg-(--surface-hover)">
          <Trash2 size={14} aria-hidden="true" />
          {t('views.focus.deleteSession')}
        </button>
      </div>
    </SheetDialog>
  );
}
