// Logging a past session by hand: date, start and end, an optional link and a note.

import { useMemo, useState, type ReactNode } from 'react';
import { checkManualSession, formatFocusDuration, manualSessionDefaults } from '../../domain/focusRules';
import { useI18n } from '../../i18n';
import { SheetDialog } from '../overlays/SheetDialog';

export function ManualLog(props: {
  targetName: string | undefined;
  onPick: () => void;
  picker: ReactNode;
  onSave: (check: Extract<ReturnType<typeof checkManualSession>, { ok: true }>, note: string) => Promise<boolean>;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const initial = useMemo(() => manualSessionDefaults(new Date()), []);
  const [date, setDate] = useState(initial.date);
  const [start, setStart] = useState(initial.start);
  const [end, setEnd] = useState(initial.end);
  const [note, setNote] = useState('');
  const [error, setError] = useState('');
  const preview = checkManualSession(date, start, end, new Date(8.64e15));
  return (
    <SheetDialog open onDismiss={props.onClose} title={t('views.focus.logSession')}>
      <form
        className="flex flex-col gap-3 p-4"
        onSubmit={(event) => {
          event.preventDefault();
          const check = checkManualSession(date, start, end, new Date());
          if (!check.ok) {
            setError(t(check.error));
            return;
          }
          setError('');
          void props.onSave(check, note);
        }}
      >
        <label className="flex flex-col gap-1 text-sm">
          {t('views.focus.date')}
          <input type="date" value={date} max={initial.date} onChange={(event) => setDate(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1" />
        </label>
        <div className="flex gap-3">
          <label className="flex flex-1 flex-col gap-1 text-sm">
            {t('views.focus.startTime')}
            <input type="time" value={start} onChange={(event) => setStart(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1" />
          </label>
          <label className="flex flex-1 flex-col gap-1 text-sm">
            {t('views.focus.endTime')}
            <input type="time" value={end} onChange={(event) => setEnd(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1" />
          </label>
        </div>
        <p className="text-sm">
          {t('views.focus.duration', { duration: preview.ok ? formatFocusDuration(preview.actualSeconds, true) : '—' })}
        </p>
        <div className="relative">
          <button type="button" onClick={props.onPick} className="rounded-full border border-(--border-hairline) px-3 py-1 text-sm">
            {props.targetName ?? t('views.focus.optionalLink')}
          </button>
          {props.picker}
        </div>
        <textarea rows={3} aria-label={t('views.focus.note')} value={note} onChange={(event) => setNote(event.target.value)} className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent p-2 text-sm" />
        {error ? (
          <p role="alert" className="text-sm text-(--danger,#d64545)">
            {error}
          </p>
        ) : null}
        <button type="submit" className="self-end rounded-full bg-(--accent) px-4 py-2 text-(--on-accent)">
          {t('views.focus.saveSession')}
        </button>
      </form>
    </SheetDialog>
  );
}
