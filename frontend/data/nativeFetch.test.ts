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

interface FakeAnswer {
  head: { status: number; statusText?: string; url?: string; headers?: [string, string][] };
  chunks?: string[];
}

/** A stand-in for the shell's HTTP operations: each request gets the answer made for its config. */
function fakeIpc(answer: (config: Record<string, unknown>) => FakeAnswer | Promise<FakeAnswer>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const transfers = new Map<number, Promise<FakeAnswer>>();
  let next = 1;
  const ipc: ShellIpc = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
      calls.push({ command, args });
      const rid = args.rid as number;
      switch (command) {
        case 'plugin:http|fetch': {
          const id = next++;
          transfers.set(id, Promise.resolve(answer(args.clientConfig as Record<string, unknown>)));
          return id;
        }
        case 'plugin:http|fetch_send':
          return (await transfers.get(rid)!).head;
        case 'plugin:http|fetch_read_body': {
          const chunks = (await transfers.get(rid)!).chunks ?? [];
          return chunks.length > 0 ? Buffer.from(chunks.shift()!).toString('base64') : null;
        }
        default:
          return null;
      }
    }),
  };
  return { ipc, calls, commands: () => calls.map((c) => c.command.replace('plugin:http|', '')) };
}

describe('shell requests', () => {
  afterEach(() => vi.restoreAllMocks());

  it('sends method, headers and body, and streams the answer into an ordinary response', async () => {
    const { ipc, calls, commands } = fakeIpc(() => ({
      head: { status: 201, statusText: 'Created', url: `${BASE}/api/v1/x`, headers: [['content-type', 'application/json']] },
      chunks: ['{"ok"', ':true}'],
    }));
    const request = new Request(`${BASE}/api/v1/x`, { method: 'POST', headers: { 'x-a': '1' }, body: 'hello' });
    const response = await shellFetch(ipc, request, null);
    expect(response.status).toBe(201);
    expect(response.url).toBe(`${BASE}/api/v1/x`);
    expect(await response.json()).toEqual({ ok: true });
    const config = calls[0]!.args.clientConfig as Record<string, unknown>;
    expect(config).toMatchObject({ method: 'POST', url: `${BASE}/api/v1/x` });
    expect(Buffer.from(config.data as string, 'base64').toString()).toBe('hello');
    expect(config.headers).toContainEqual(['x-a', '1']);
    expect(commands()).toEqual(['fetch', 'fetch_send', 'fetch_read_body', 'fetch_read_body', 'fetch_read_body']);
  });

  it('serialises a multipart form with its boundary; a 204 has no body', async () => {
    const { ipc, calls, commands } = fakeIpc(() => ({ head: { status: 204, headers: [] } }));
    const form = new FormData();
    form.append('task_id', 't1');
    form.append('file', new Blob(['abc']), 'a.txt');
    const response = await shellFetch(ipc, new Request(`${BASE}/files/upload`, { method: 'POST', body: form }), null);
    expect(response.status).toBe(204);
    expect(response.body).toBeNull();
    const config = calls[0]!.args.clientConfig as Record<string, unknown>;
    const type = (config.headers as [string, string][]).find(([name]) => name === 'content-type')![1];
    expect(type).toMatch(/^multipart\/form-data; boundary=/);
    expect(Buffer.from(config.data as string, 'base64').toString()).toContain('filename="a.txt"');
    expect(commands()).toEqual(['fetch', 'fetch_send', 'fetch_cancel_body']);
  });

  it('an abort cancels the shell request; a shell refusal arrives as its text', async () => {
    let finish: (value: FakeAnswer) => void = () => undefined;
    const { ipc, commands } = fakeIpc(() => new Promise<FakeAnswer>((resolve) => (finish = resolve)));
    const controller = new AbortController();
    const pending = shellFetch(ipc, new Request(`${BASE}/api/v1/x`), controller.signal);
    await vi.waitFor(() => expect(commands()).toEqual(['fetch', 'fetch_send']));
    controller.abort(new DOMException('stop', 'AbortError'));
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(commands()).toEqual(['fetch', 'fetch_send', 'fetch_cancel']);
    finish({ head: { status: 200 } });

    const refusing: ShellIpc = { invoke: () => Promise.reject('url not allowed by the window scope') };
    await expect(shellFetch(refusing, new Request(`${BASE}/api/v1/x`), null)).rejects.toBe('url not allowed by the window scope');
  });

  it('the installed router sends only the configured server’s api and file paths through the shell', async () => {
    const page = vi.fn(async () => new Response('page'));
    vi.stubGlobal('fetch', page);
    const { ipc, calls } = fakeIpc(() => ({ head: { status: 200, headers: [] }, chunks: ['shell'] }));
    api.setBaseUrl(BASE);
    const remove = installNativeFetch(ipc);
    try {
      expect(await (await fetch(`${BASE}/api/v1/healthz`)).text()).toBe('shell');
      expect(await (await fetch('https://releases.example/latest.json')).text()).toBe('page');
      expect(calls.filter((c) => c.command === 'plugin:http|fetch')).toHaveLength(1);
      expect(page).toHaveBeenCalledTimes(1);
    } finally {
      remove();
      vi.unstubAllGlobals();
      api.setBaseUrl('');
    }
  });
});
