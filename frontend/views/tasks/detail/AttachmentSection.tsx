// The task's attachments: add files, open one, remove one.

import { File as FileIcon, Paperclip, Trash2 } from 'lucide-react';
import { useRef } from 'react';
import { useI18n } from '../../../i18n';
import type { TaskView } from '../../../domain/taskRules';
import type { TaskEdits } from './useTaskEdits';

export function AttachmentSection({
  task,
  edits,
  onUploadAttachments,
  onOpenAttachment,
  onRemoveAttachment,
  className,
}: {
  task: TaskView;
  edits: TaskEdits;
  onUploadAttachments?(taskId: string, files: File[]): Promise<void>;
  onOpenAttachment?(taskId: string, attachmentId: string): Promise<void>;
  onRemoveAttachment?(attachmentId: string): Promise<unknown>;
  className: string;
}) {
  const { t } = useI18n();
  const fileInput = useRef<HTMLInputElement>(null);
  return (
    <div className={className}>
      <div className="mb-2 flex items-center">
        <h3 className="flex-1 text-xs font-semibold text-[var(--text-secondary)]">{t('tasks.attachments')}</h3>
        {onUploadAttachments ? (
          <>
            <button type="button" onClick={() => fileInput.current?.click()} className="flex items-center gap-1 text-xs text-[var(--accent)]">
              <Paperclip aria-hidden="true" size={13} />
              {t('tasks.addFile')}
            </button>
            <input
              ref={fileInput}
              type="file"
              multiple
              hidden
              onChange={(event) => {
                const files = [...(event.target.files ?? [])];
                // Reset so the same file can be chosen again.
                event.target.value = '';
                if (files.length > 0) onUploadAttachments(task.id, files).catch(edits.fail);
              }}
            />
          </>
        ) : null}
      </div>
      {task.attachments.length === 0 ? <p className="text-xs text-[var(--text-muted)]">{t('tasks.noAttachments')}</p> : null}
      <ul className="flex flex-col gap-1">
        {task.attachments.map((file) => (
          <li key={file.id} className="flex items-center gap-2 rounded-lg bg-[var(--surface-inset)] px-2 py-1.5 text-sm">
            <FileIcon aria-hidden="true" size={15} className="text-[var(--text-muted)]" />
            <button
              type="button"
              onClick={() => onOpenAttachment?.(task.id, file.id).catch(edits.fail)}
              className="min-w-0 flex-1 truncate text-left hover:underline"
            >
              {file.name}
            </button>
            <span className="text-[11px] text-[var(--text-muted)] uppercase">{file.type}</span>
            <span className="text-[11px] text-[var(--text-muted)]">{file.size}</span>
            {onRemoveAttachment ? (
              <button
                type="button"
                aria-label={t('tasks.deleteFile')}
                onClick={() => onRemoveAttachment(file.id).catch(edits.fail)}
                className="rounded p-1 text-[var(--text-muted)] hover:text-[var(--priority-high)]"
              >
                <Trash2 aria-hidden="true" size={13} />
              </button>
            ) : null}
          </li>
        ))}
      </ul>
    </div>
  );
}
