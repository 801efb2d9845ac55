// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { api } from './apiClient';
import { installNativeFetch, routesThroughShell, shellFetch, type ShellIpc } from './nativeFetch';

const BASE = 'https://planner.example';
const PAGE = 'tovimar://app/desktop.html';

describe('routing decision', () => {
  it.each([
    [`${BASE}/api/v1/healthz`, true],
    [`${BASE}/files/abc`, true],
    [`${BASE}/ws`, false],
    [`${BASE}/apidocs`, false],
    [`${BASE}/`, false],
    ['https://releases.example/api/v1/latest', false],
    ['http://planner.example/api/v1/x', false],
    ['https://planner.example:8443/api/v1/x', false],
    ['/api/v1/x', false],
    ['assets/app.js', false],
    ['not a url at all', false],
  ])('%s -> %s', (address, expected) => {
    expect(routesThroughShell(address, BASE, PAGE)).toBe(expected);
  });
});

function fakeIpc(answer: (args: Record<string, unknown>) => unknown | Promise<unknown>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const ipc: ShellIpc = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
      calls.push({ command, args });
      return command === 'http_fetch' ? answer(args) : undefined;
    }),
  };
  return { ipc, calls };
}

describe('shell requests', () => {
  afterEach(() => vi.restoreAllMocks());

  it('sends method, headers and body, and builds an ordinary response', async () => {
    const { ipc, calls } = fakeIpc(() => ({
      status: 201,
      statusText: 'Created',
      url: `${BASE}/api/v1/x`,
      headers: [['content-type', 'application/json']],
      body: Buffer.from('{"ok":true}').toString('base64'),
    }));
    const request = new Request(`${BASE}/api/v1/x`, { method: 'POST', headers: { 'x-a': '1' }, body: 'hello' });
    const response = await shellFetch(ipc, request, null);
    expect(response.status).toBe(201);
    expect(response.url).toBe(`${BASE}/api/v1/x`);
    expect(await response.json()).toEqual({ ok: true });
    const args = calls[0]!.args;
    expect(args).toMatchObject({ method: 'POST', url: `${BASE}/api/v1/x`, connectTimeoutMs: 15000 });
    expect(Buffer.from(args.body as string, 'base64').toString()).toBe('hello');
    expect(args.headers).toContainEqual(['x-a', '1']);
  });

  it('serialises a multipart form with its boundary; a 204 has no body', async () => {
    const { ipc, calls } = fakeIpc(() => ({ status: 204, headers: [], body: '' }));
    const form = new FormData();
    form.append('task_id', 't1');
    form.append('file', new Blob(['abc']), 'a.txt');
    const response = await shellFetch(ipc, new Request(`${BASE}/files/upload`, { method: 'POST', body: form }), null);
    expect(response.status).toBe(204);
    expect(response.body).toBeNull();
    const args = calls[0]!.args;
    const type = (args.headers as [string, string][]).find(([name]) => name === 'content-type')![1];
    expect(type).toMatch(/^multipart\/form-data; boundary=/);
    expect(Buffer.from(args.body as string, 'base64').toString()).toContain('filename="a.txt"');
  });

  it('an abort cancels the shell request; a shell refusal arrives as its text', async () => {
    let finish: (value: unknown) => void = () => undefined;
    const { ipc, calls } = fakeIpc(() => new Promise((resolve) => (finish = resolve)));
    const controller = new AbortController();
    const pending = shellFetch(ipc, new Request(`${BASE}/api/v1/x`), controller.signal);
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    controller.abort(new DOMException('stop', 'AbortError'));
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(calls.map((c) => c.command)).toEqual(['http_fetch', 'http_cancel']);
    expect(calls[1]!.args.requestId).toBe(calls[0]!.args.requestId);
    finish({ status: 200 });

    const refusing: ShellIpc = { invoke: () => Promise.reject('url not allowed by the window scope') };
    await expect(shellFetch(refusing, new Request(`${BASE}/api/v1/x`), null)).rejects.toBe('url not allowed by the window scope');
  });

  it('the installed router sends only the configured server’s api and file paths through the shell', async () => {
    const page = vi.fn(async () => new Response('page'));
    vi.stubGlobal('fetch', page);
    const { ipc, calls } = fakeIpc(() => ({ status: 200, headers: [], body: Buffer.from('shell').toString('base64') }));
    api.setBaseUrl(BASE);
    const remove = installNativeFetch(ipc);
    try {
      expect(await (await fetch(`${BASE}/api/v1/healthz`)).text()).toBe('shell');
      expect(await (await fetch('https://releases.example/latest.json')).text()).toBe('page');
      expect(calls).toHaveLength(1);
      expect(page).toHaveBeenCalledTimes(1);
    } finally {
      remove();
      vi.unstubAllGlobals();
      api.setBaseUrl('');
    }
  });
});
