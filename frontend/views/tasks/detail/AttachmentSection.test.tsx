// @vitest-environment jsdom
// A chosen file in the task's detail against the development server: shown at once as
// uploading, then as the server's attachment, or as failed with retry and remove.
import { act, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../../data/apiClient';
import { startAttachmentUploadQueue } from '../../../data/attachmentUploads';
import { db } from '../../../data/localDatabase';
import { activeSyncEngine } from '../../../data/syncEngine';
import { startTestServer, taskFields, type TestServer, type TestUser } from '../../../data/testing/server';
import { translate, useI18nStore } from '../../../i18n';
import { useWorkspace } from '../../workspace/useWorkspace';
import { TaskDetailRoute } from './TaskDetailRoute';

configure({ asyncUtilTimeout: 10000 });
// jsdom's files and forms are its own: neither the local database keeps them nor Node's fetch
// sends them. Files and forms here are Node's, set before the database library looks at them, as
// a browser's are its own.
await vi.hoisted(async () => {
  const { Blob, File } = await import('node:buffer');
  Object.assign(globalThis, { Blob, File, FormData: (await new Response(new URLSearchParams()).formData()).constructor });
});

// Uploads wait at this gate while a test holds it, so the uploading state can be seen.
let gate: Promise<void> | null = null;
const nodeFetch = globalThis.fetch;
globalThis.fetch = async (input, init) => {
  if (String(input instanceof Request ? input.url : input).endsWith('/files/upload')) await gate;
  return nodeFetch(input, init);
};

let server: TestServer;
let stopQueue: (() => void) | null = null;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server?.close());
beforeEach(() => {
  act(() => useI18nStore.getState().setLanguage('en-US'));
  api.setBaseUrl(server.url);
});
afterEach(() => {
  stopQueue?.();
  stopQueue = null;
  gate = null;
  act(() => api.setTokens(null));
});

/** A signed-in user with the task "t-<n>" in the local data; on the server too unless `onServer` is false. */
async function signedInWithTask(onServer: boolean): Promise<{ account: TestUser; taskId: string }> {
  const account = await server.createUser();
  act(() => api.setTokens({ accessToken: account.access_token, refreshToken: account.refresh_token, userId: account.user.id }));
  const taskId = `t-${account.user.id}`;
  if (onServer) {
    await server.call(account, '/api/v1/sync/push', {
      json: { mutations: [{ client_mutation_id: 'm1', entity_type: 'task', entity_id: taskId, op: 'upsert', payload: { title: 'Trip', status: 'todo' } }] },
    });
    await activeSyncEngine.refreshSnapshot();
  } else {
    // Acknowledged here once, but gone from the server: the server refuses its files.
    await db.tasks.put({ ...taskFields('Trip'), id: taskId, userId: account.user.id, version: 1, deletedAt: null } as never);
  }
  return { account, taskId };
}

function Detail({ taskId }: { taskId: string }) {
  const workspace = useWorkspace(new Date());
  return (
    <TaskDetailRoute workspace={workspace} viewport="docked" selectedTaskId={taskId} onSelectTask={() => undefined} customLists={[]} availableTags={[]}>
      {null}
    </TaskDetailRoute>
  );
}

async function chooseFile(taskId: string, file: File) {
  const user = userEvent.setup();
  render(<Detail taskId={taskId} />);
  await screen.findByRole('button', { name: translate('tasks.addFile') });
  stopQueue = startAttachmentUploadQueue(db, api, activeSyncEngine, api.getUserId()!);
  await user.upload(document.querySelector<HTMLInputElement>('input[type=file]')!, file);
  return user;
}

const progress = (name: string) => screen.queryByRole('progressbar', { name: translate('tasks.uploadingNamed', { name }) });
const row = (name: string) => screen.getByText(name).closest('li')!;

describe('attachment uploads in the detail', () => {
  it('shows the chosen file at once as uploading, then as the attachment the server made of it', async () => {
    const { taskId } = await signedInWithTask(true);
    let release: () => void = () => undefined;
    gate = new Promise((resolve) => (release = resolve));
    await chooseFile(taskId, new File(['hello'], 'notes.txt', { type: 'text/plain' }));

    expect(await screen.findByRole('progressbar', { name: translate('tasks.uploadingNamed', { name: 'notes.txt' }) })).toBeTruthy();
    expect(within(row('notes.txt')).getByText('5 B')).toBeTruthy();
    expect(within(row('notes.txt')).getByRole('status').textContent).toBe(translate('tasks.uploading'));
    expect(screen.queryByText(translate('tasks.noAttachments'))).toBeNull();

    release();
    // The attachment is a button that opens the file; the uploading row is gone with it.
    await screen.findByRole('button', { name: 'notes.txt' });
    expect(progress('notes.txt')).toBeNull();
    expect(screen.getAllByText('notes.txt')).toHaveLength(1);
    expect(await db.taskAttachmentUploads.count()).toBe(0);
  });

  it('shows each refused file as failed with the server’s reason; retry tries one again and remove drops one', async () => {
    const { account, taskId } = await signedInWithTask(false);
    const user = userEvent.setup();
    render(<Detail taskId={taskId} />);
    await screen.findByRole('button', { name: translate('tasks.addFile') });
    stopQueue = startAttachmentUploadQueue(db, api, activeSyncEngine, api.getUserId()!);
    await user.upload(document.querySelector<HTMLInputElement>('input[type=file]')!, [
      new File(['x'.repeat(2048)], 'plan.pdf', { type: 'application/pdf' }),
      new File(['y'], 'late.txt'),
    ]);

    // The first refusal holds up neither the second file nor its own row.
    await waitFor(() => expect(screen.getAllByRole('alert')).toHaveLength(2));
    for (const name of ['plan.pdf', 'late.txt']) {
      expect(within(row(name)).getByRole('alert').textContent).toBe(translate('tasks.uploadFailedWith', { message: 'Task not found' }));
      expect(progress(name)).toBeNull();
    }
    expect(within(row('plan.pdf')).getByText('2 KB')).toBeTruthy();

    await user.click(screen.getByRole('button', { name: translate('tasks.removeUpload', { name: 'late.txt' }) }));
    await waitFor(() => expect(screen.queryByText('late.txt')).toBeNull());
    expect(screen.getAllByRole('alert')).toHaveLength(1);

    // The task reaches the server; retrying uploads the file, which becomes the attachment.
    await server.call(account, '/api/v1/sync/push', {
      json: { mutations: [{ client_mutation_id: 'm1', entity_type: 'task', entity_id: taskId, op: 'upsert', payload: { title: 'Trip', status: 'todo' } }] },
    });
    await user.click(screen.getByRole('button', { name: translate('tasks.retryUpload', { name: 'plan.pdf' }) }));
    await screen.findByRole('button', { name: 'plan.pdf' });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(await db.taskAttachmentUploads.count()).toBe(0);
  });
});
