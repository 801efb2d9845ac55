// The task's attachments: add files, open one, remove one. A chosen file shows at once as
// uploading until the server's attachment takes its place, or as failed with the queue's error.

import { File as FileIcon, Paperclip, Trash2 } from 'lucide-react';
import { useRef } from 'react';
import { removeUpload, retryUpload, useTaskUploads, type TaskUpload } from '../../../data/taskUploads';
import { useOnline } from '../../../data/entityAccess';
import { useI18n } from '../../../i18n';
import { attachmentSizeLabel, type TaskView } from '../../../domain/taskRules';
import type { TaskEdits } from './useTaskEdits';

const smallButton = 'rounded px-1.5 py-0.5 text-[11px] font-medium text-[var(--accent)] hover:bg-[var(--accent-soft)]';

function PendingUpload({ upload, online, fail }: { upload: TaskUpload; online: boolean; fail(error: unknown): void }) {
  const { t } = useI18n();
  const name = upload.filename;
  return (
    <li className="flex flex-col gap-1 rounded-lg bg-[var(--surface-inset)] px-2 py-1.5 text-sm">
      <div className="flex items-center gap-2">
        <FileIcon aria-hidden="true" size={15} className="text-[var(--text-muted)]" />
        <span className="min-w-0 flex-1 truncate text-[var(--text-secondary)]">{name}</span>
        <span className="text-[11px] text-[var(--text-muted)]">{attachmentSizeLabel(upload.sizeBytes)}</span>
        {upload.error ? (
          <>
            <button type="button" aria-label={t('tasks.retryUpload', { name })} onClick={() => retryUpload(upload.id).catch(fail)} className={smallButton}>
              {t('tasks.retryUploadShort')}
            </button>
            <button type="button" aria-label={t('tasks.removeUpload', { name })} onClick={() => removeUpload(upload.id).catch(fail)} className={smallButton}>
              {t('tasks.removeUploadShort')}
            </button>
          </>
        ) : null}
      </div>
      {upload.error ? (
        <p role="alert" className="text-[11px] break-words text-[var(--priority-high)]">
          {t('tasks.uploadFailedWith', { message: upload.error })}
        </p>
      ) : online ? (
        <>
          {/* The shell's HTTP client sends a body in one piece, so no byte count is known: the bar shows work under way, not a share. */}
          <div role="progressbar" aria-label={t('tasks.uploadingNamed', { name })} className="h-1 overflow-hidden rounded-full bg-[var(--accent-muted)]">
            <div className="animate-indeterminate h-full rounded-full bg-[var(--accent)]" />
          </div>
          <p role="status" className="text-[11px] text-[var(--text-muted)]">{t('tasks.uploading')}</p>
        </>
      ) : (
        <p role="status" className="text-[11px] text-[var(--text-muted)]">{t('tasks.uploadWaiting')}</p>
      )}
    </li>
  );
}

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
  const online = useOnline();
  // A file the server has taken stays in the queue until its attachment has arrived here.
  const shownIds = new Set(task.attachments.map((file) => file.id));
  const uploads = useTaskUploads(task.id).filter((upload) => !upload.attachmentId || !shownIds.has(upload.attachmentId));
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
      {task.attachments.length === 0 && uploads.length === 0 ? <p className="text-xs text-[var(--text-muted)]">{t('tasks.noAttachments')}</p> : null}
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
        {uploads.map((upload) => (
          <PendingUpload key={upload.id} upload={upload} online={online} fail={edits.fail} />
        ))}
      </ul>
    </div>
  );
}
