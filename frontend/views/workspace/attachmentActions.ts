// The attachment actions: queue files for upload, and fetch one to save it. Opening an
// attachment is the only action that talks to the server itself.

import { clockOf, type WorkspaceDeps } from './workspaceDeps';

const MAX_DOWNLOAD_NAME = 120;

/**
 * A file name safe to offer as a download: the last path part only, no control characters,
 * separators or leading dots, at most 120 characters; "download" when nothing is left.
 */
export function cleanDownloadName(name: string): string {
  const base = String(name ?? '').split(/[/\\]/).pop() ?? '';
  // eslint-disable-next-line no-control-regex
  const cleaned = base.replace(/[\u0000-\u001f\u007f:*?"<>|]/g, '_').replace(/^[.\s]+/, '').trim();
  const cut = Array.from(cleaned).slice(0, MAX_DOWNLOAD_NAME).join('');
  return cut || 'download';
}

export function createAttachmentActions(deps: WorkspaceDeps) {
  const now = clockOf(deps);

  async function uploadAttachments(taskId: string, files: readonly File[]): Promise<void> {
    if (files.length === 0) return;
    const userId = deps.userId();
    const createdAt = now().toISOString();
    await deps.database().taskAttachmentUploads.bulkAdd(
      files.map((file) => ({ id: crypto.randomUUID(), userId, taskId, file, filename: file.name, sizeBytes: file.size, createdAt })),
    );
    deps.requestUploadPass();
  }

  async function openAttachment(taskId: string, attachmentId: string): Promise<void> {
    const live = deps.live();
    const attachment = live.attachments.find((a) => a.id === attachmentId && a.taskId === taskId);
    if (!attachment || deps.workspaceKey() !== live.workspaceKey) return;
    const blob = await deps.requestBlob(`/files/${encodeURIComponent(attachment.id)}`);
    // As an opaque type the file can only be saved, never shown by the web view as a page of
    // the application's own origin.
    deps.download(new Blob([blob], { type: 'application/octet-stream' }), cleanDownloadName(attachment.filename));
  }

  return { uploadAttachments, openAttachment };
}
