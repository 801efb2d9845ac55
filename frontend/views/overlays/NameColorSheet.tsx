// The short form the tag and list editors share: a name, a colour, an error line, close and save.

import { useState, type FormEvent } from 'react';
import { useI18n, type MessageKey } from '../../i18n';
import { ColorPicker } from './ColorPicker';
import { SheetDialog } from './SheetDialog';
import { normalizeHex } from '../../theme/colors';
import { DEFAULT_PICK_COLOR } from '../workspace/colors';

export interface NameColorSheetProps {
  open: boolean;
  title: string;
  initialName: string;
  initialColor: string | null | undefined;
  placeholder: MessageKey;
  nameLabel?: MessageKey;
  colorLabel: MessageKey;
  /** The name as it is saved (trimmed; the tag editor also strips leading "#"). */
  clean: (name: string) => string;
  onSave: (name: string, color: string) => Promise<unknown> | unknown;
  onClose: () => void;
}

export function NameColorSheet(props: NameColorSheetProps) {
  return (
    <SheetDialog open={props.open} onDismiss={props.onClose} title={props.title} placement="bottom">
      <NameColorForm {...props} />
    </SheetDialog>
  );
}

function NameColorForm({ title, initialName, initialColor, placeholder, nameLabel, colorLabel, clean, onSave, onClose }: NameColorSheetProps) {
  const { t } = useI18n();
  const [name, setName] = useState(initialName);
  const [color, setColor] = useState(() => normalizeHex(initialColor, DEFAULT_PICK_COLOR));
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const cleaned = clean(name);

  const submit = async (event: FormEvent): Promise<void> => {
    event.preventDefault();
    if (!cleaned || busy) return;
    setBusy(true);
    setError('');
    try {
      await onSave(cleaned, color);
      onClose();
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : t('tasks.saveFailed'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="flex flex-col gap-4 px-5 pt-4 pb-5" onSubmit={(event) => void submit(event)}>
      <h2 className="text-base font-semibold">{title}</h2>
      <label className="flex flex-col gap-1.5 text-sm">
        <span className="text-(--text-secondary)">{t('tasks.name')}</span>
        <input
          data-sheet-autofocus
          value={name}
          maxLength={24}
          aria-label={nameLabel ? t(nameLabel) : undefined}
          placeholder={t(placeholder)}
          onChange={(event) => setName(event.target.value)}
          className="h-10 rounded-(--radius-control) border border-(--border-hairline) bg-(--surface-inset) px-3 text-(--text-primary) outline-none focus:border-(--accent)"
        />
      </label>
      <div className="flex flex-col gap-1.5 text-sm">
        <span className="text-(--text-secondary)">{t('tasks.color')}</span>
        <ColorPicker value={color} onChange={setColor} label={t(colorLabel)} />
      </div>
      {error ? (
        <p role="alert" className="text-sm text-(--priority-high)">
          {error}
        </p>
      ) : null}
      <div className="flex justify-end gap-2">
        <button type="button" onClick={onClose} className="h-9 rounded-(--radius-control) px-4 text-sm text-(--text-secondary) hover:bg-(--surface-hover)">
          {t('tasks.close')}
        </button>
        <button
          type="submit"
          disabled={!cleaned || busy}
          className="h-9 rounded-(--radius-control) bg-(--accent) px-4 text-sm font-medium text-(--on-accent) disabled:opacity-50"
        >
          {t('tasks.save')}
        </button>
      </div>
    </form>
  );
}
