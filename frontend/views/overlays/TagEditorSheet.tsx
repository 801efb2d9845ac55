// Adds or edits a tag: its name (without the leading "#") and colour.

import { useI18n } from '../../i18n';
import { NameColorSheet } from './NameColorSheet';

export interface TagEditorSheetProps {
  open: boolean;
  initial?: { name: string; color: string | null } | null;
  onSave: (name: string, color: string) => Promise<unknown> | unknown;
  onClose: () => void;
}

export const stripTagName = (name: string): string => name.replace(/^#+/, '').trim();

export function TagEditorSheet({ open, initial, onSave, onClose }: TagEditorSheetProps) {
  const { t } = useI18n();
  return (
    <NameColorSheet
      open={open}
      title={t(initial ? 'tasks.editTag' : 'tasks.addTag')}
      initialName={(initial?.name ?? '').replace(/^#+/, '')}
      initialColor={initial?.color}
      placeholder="tasks.tagNamePlaceholder"
      colorLabel="tasks.tagColor"
      clean={stripTagName}
      onSave={onSave}
      onClose={onClose}
    />
  );
}
