// The files of a task still waiting to be uploaded, as the task's detail lists them, with the
// error of their last attempt, and the user's retry and removal of one.

import { useEffect, useState } from 'react';
import { requestUploadPass } from './attachmentUploads';
import { useCurrentDatabase } from './entityAccess';
import { db, liveQuery } from './localDatabase';
import { useCurrentUserId } from './sessionUser';

/** A file of a task still on its way to the server, as the task's detail lists it. */
export interface TaskUpload {
  id: string;
  filename: string;
  sizeBytes: number;
  /** The error of the last attempt; the queue tries again on its next pass. */
  error: string | null;
  /** The attachment the server made of it, once it took the file. */
  attachmentId: string | null;
}

const noUploads: TaskUpload[] = [];

/** The live list of the signed-in user's files waiting to be uploaded to a task, oldest first. */
export function useTaskUploads(taskId: string): TaskUpload[] {
  const database = useCurrentDatabase();
  const userId = useCurrentUserId();
  const [state, setState] = useState<{ key: unknown[]; uploads: TaskUpload[] }>({ key: [], uploads: noUploads });
  useEffect(() => {
    if (!userId) return undefined;
    const key = [database, userId, taskId];
    const subscription = liveQuery(() =>
      database.taskAttachmentUploads.where('[userId+taskId]').equals([userId, taskId]).sortBy('createdAt'),
    ).subscribe({
      next: (rows) =>
        setState({
          key,
          uploads: rows.map((row) => ({
            id: row.id,
            filename: row.filename,
            sizeBytes: row.sizeBytes ?? row.file.size,
            error: row.error ?? null,
            attachmentId: row.uploaded?.id ?? null,
          })),
        }),
      error: (error: unknown) => console.error('Tovimar upload list subscription failed', error),
    });
    return () => subscription.unsubscribe();
  }, [database, userId, taskId]);
  const current = state.key[0] === database && state.key[1] === userId && state.key[2] === taskId;
  return userId && current ? state.uploads : noUploads;
}

/** Clears a failed file's error and tries it again at once. */
export async function retryUpload(id: string): Promise<void> {
  await db.taskAttachmentUploads.update(id, { error: undefined });
  requestUploadPass();
}

/** Drops a file that is still waiting; the files behind it go on. */
export async function removeUpload(id: string): Promise<void> {
  await db.taskAttachmentUploads.delete(id);
  requestUploadPass();
}
