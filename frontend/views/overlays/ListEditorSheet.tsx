// Adds or edits a list: its name and colour. Keyed per list by the caller, so it never shows
// another list's values.

import { useI18n } from '../../i18n';
import { NameColorSheet } from './NameColorSheet';

export interface ListEditorSheetProps {
  open: boolean;
  initial?: { name: string; colorHex: string | null } | null;
  onSave: (name: string, color: string) => Promise<unknown> | unknown;
  onClose: () => void;
}

const trimName = (name: string): string => name.trim();

export function ListEditorSheet({ open, initial, onSave, onClose }: ListEditorSheetProps) {
  const { t } = useI18n();
  return (
    <NameColorSheet
      open={open}
      title={t(initial ? 'tasks.editList' : 'tasks.addList')}
      initialName={initial?.name ?? ''}
      initialColor={initial?.colorHex}
      placeholder="tasks.listNamePlaceholder"
      nameLabel="tasks.listName"
      colorLabel="tasks.listColor"
      clean={trimName}
      onSave={onSave}
      onClose={onClose}
    />
  );
}
