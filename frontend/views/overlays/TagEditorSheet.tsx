// Adds or edits a tag: its name (without the leading "#") and colour.

import { useI18n } from '../../i18n';
import { NameColorSheet } from './NameColorSheet';
import { bareTagName, cleanTagName } from '../../domain/taskRules';

export interface TagEditorSheetProps {
  open: boolean;
  initial?: { name: string; color: string | null } | null;
  onSave: (name: string, color: string) => Promise<unknown> | unknown;
  onClose: () => void;
}

export function TagEditorSheet({ open, initial, onSave, onClose }: TagEditorSheetProps) {
  const { t } = useI18n();
  return (
    <NameColorSheet
      open={open}
      title={t(initial ? 'tasks.editTag' : 'tasks.addTag')}
      initialName={bareTagName(initial?.name ?? '')}
      initialColor={initial?.color}
      placeholder="tasks.tagNamePlaceholder"
      colorLabel="tasks.tagColor"
      clean={cleanTagName}
      onSave={onSave}
      onClose={onClose}
    />
  );
}
