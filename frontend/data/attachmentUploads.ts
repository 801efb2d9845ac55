// Uploads files attached to tasks, one at a time in the order they were attached, once their
// task exists on the server; a file the server has taken is never sent twice, and a file that
// failed is tried again on the next pass.

import { translate } from '../i18n';
import type { ApiClient } from './apiClient';
import { describeError } from './errorTexts';
import type { LocalDatabase, PendingUpload } from './localDatabase';
import { platform } from '../ground/platform';
import type { SyncEngine } from './syncEngine';

export const UPLOAD_PASS_INTERVAL_MS = 15000;

// The running queues of this page: a new, retried or removed file starts a pass at once rather
// than at the next interval.
const passRequests = new Set<() => void>();

/** Asks the running queue for a pass now (after a file was added, retried or removed). */
export function requestUploadPass(): void {
  for (const request of passRequests) request();
}

export function startAttachmentUploadQueue(
  database: LocalDatabase,
  client: ApiClient,
  engine: SyncEngine,
  userId: string,
): () => void {
  const workspaceKey = client.getWorkspaceKey();
  let stopped = false;
  let running = false;
  // A pass asked for while one runs follows it, so a file added meanwhile does not wait.
  let again = false;
  const halted = (): boolean => stopped || !platform().isOnline();

  const uploadOne = async (upload: PendingUpload): Promise<void> => {
    let uploaded = upload.uploaded;
    if (!uploaded) {
      const form = new FormData();
      form.append('file', upload.file, upload.filename);
      form.append('task_id', upload.taskId);
      const answer = (await client.request<Record<string, unknown>>('/files/upload', { method: 'POST', body: form })) ?? {};
      uploaded = {
        id: String(answer.id),
        filename: String(answer.filename ?? upload.filename),
        mimeType: String(answer.mime_type ?? ''),
        sizeBytes: Number(answer.size_bytes ?? 0),
        sha256: String(answer.sha256 ?? ''),
      };
      await database.taskAttachmentUploads.update(upload.id, { uploaded });
    }
    await engine.refreshSnapshot();
    if (!(await database.attachments.get(uploaded.id))) throw new Error(translate('tasks.attachmentSyncFailed'));
    await database.taskAttachmentUploads.delete(upload.id);
  };

  const pass = async (): Promise<void> => {
    if (running) {
      again = true;
      return;
    }
    if (halted()) return;
    running = true;
    again = false;
    try {
      const uploads = await database.taskAttachmentUploads.where('userId').equals(userId).sortBy('createdAt');
      for (const upload of uploads) {
        if (halted()) return;
        const task = await database.tasks.get(upload.taskId);
        if (!task || task.userId !== userId || task.deletedAt) {
          await database.taskAttachmentUploads.delete(upload.id);
          continue;
        }
        if (task.version === 0 || stopped || client.getWorkspaceKey() !== workspaceKey) return;
        try {
          await uploadOne(upload);
        } catch (error) {
          // The server's own reason where it gave one ("Task not found"), as the detail shows it.
          const message = error instanceof Error ? describeError(error) : translate('tasks.uploadFailed');
          await database.taskAttachmentUploads.update(upload.id, { error: message });
          // A file the server refuses holds up no other: each shows its own outcome.
          continue;
        }
      }
    } catch {
      // Any other failure of the pass waits for the next one.
    } finally {
      running = false;
    }
    if (again) void pass();
  };

  const onOnline = (): void => void pass();
  const requested = (): void => void pass();
  const events = platform().windowEvents();
  events?.addEventListener('online', onOnline);
  passRequests.add(requested);
  const interval = setInterval(() => void pass(), UPLOAD_PASS_INTERVAL_MS);
  void pass();
  return () => {
    stopped = true;
    events?.removeEventListener('online', onOnline);
    passRequests.delete(requested);
    clearInterval(interval);
  };
}
