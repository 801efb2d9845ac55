// Routes the page's requests to the configured server's /api/ and /files/ paths through the
// desktop shell's HTTP client; everything else keeps the page's own fetch.
//
// Shell commands used (answers and errors as the shell's IPC object gives them):
//   http_fetch  {requestId, method, url, headers: [name, value][], body: base64 | null, connectTimeoutMs}
//               -> {status, statusText, url, headers: [name, value][], body: base64}
//   http_cancel {requestId}
// A refusal (address outside the window's HTTP scope) or a connection failure rejects with the
// shell's error text.

import { api, requestTimeoutMs, withTimeout } from './apiClient';

export interface ShellIpc {
  invoke(command: string, args?: Record<string, unknown>, options?: Record<string, unknown>): Promise<unknown>;
}

interface ShellHttpAnswer {
  status: number;
  statusText?: string;
  url?: string;
  headers?: [string, string][];
  body?: string | null;
}

const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);

/** Whether an address goes through the shell: same origin as the base address and an /api/ or /files/ path. */
export function routesThroughShell(address: string, baseUrl: string, pageUrl: string): boolean {
  let target: URL;
  let base: URL;
  try {
    target = new URL(address, pageUrl);
    base = new URL(baseUrl, pageUrl);
  } catch {
    return false;
  }
  if (target.protocol !== 'http:' && target.protocol !== 'https:') return false;
  if (target.origin !== base.origin) return false;
  return target.pathname.startsWith('/api/') || target.pathname.startsWith('/files/');
}

function toBase64(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i += 1) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

let nextRequestId = 1;

/** Performs one request through the shell's HTTP client. */
export async function shellFetch(ipc: ShellIpc, request: Request, callerSignal: AbortSignal | null): Promise<Response> {
  // Serialising through Request gives FormData bodies their multipart boundary header.
  const bytes = request.body ? new Uint8Array(await request.arrayBuffer()) : null;
  const headers = [...request.headers.entries()];
  const requestId = `${Date.now().toString(36)}-${nextRequestId++}`;
  return withTimeout(callerSignal, async (signal) => {
    const cancel = (): void => {
      ipc.invoke('http_cancel', { requestId }).catch(() => undefined);
    };
    signal.addEventListener('abort', cancel, { once: true });
    try {
      const answer = (await ipc.invoke('http_fetch', {
        requestId,
        method: request.method,
        url: request.url,
        headers,
        body: bytes ? toBase64(bytes) : null,
        connectTimeoutMs: requestTimeoutMs,
      })) as ShellHttpAnswer;
      const body = nullBodyStatuses.has(answer.status) ? null : fromBase64(answer.body ?? '');
      const response = new Response(body, {
        status: answer.status,
        statusText: answer.statusText ?? '',
        headers: answer.headers ?? [],
      });
      if (answer.url) Object.defineProperty(response, 'url', { value: answer.url });
      return response;
    } finally {
      signal.removeEventListener('abort', cancel);
    }
  });
}

function findIpc(): ShellIpc | null {
  const ipc = (globalThis as { __TOVIMAR_IPC__?: ShellIpc }).__TOVIMAR_IPC__;
  return ipc && typeof ipc.invoke === 'function' ? ipc : null;
}

/** Replaces the global fetch by the router; returns a function that puts the page's fetch back. */
export function installNativeFetch(ipc: ShellIpc | null = findIpc()): () => void {
  const pageFetch = globalThis.fetch.bind(globalThis);
  if (!ipc) return () => undefined;
  const router = (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const address = input instanceof Request ? input.url : String(input);
    const pageUrl = globalThis.location?.href ?? 'http://localhost/';
    if (!routesThroughShell(address, api.getConfiguredBaseUrl(), pageUrl)) return pageFetch(input, init);
    const signal = init?.signal ?? (input instanceof Request ? input.signal : null);
    const request = input instanceof Request ? new Request(input, init) : new Request(new URL(address, pageUrl), init);
    return shellFetch(ipc, request, signal ?? null);
  };
  globalThis.fetch = router as typeof fetch;
  return () => {
    if (globalThis.fetch === router) globalThis.fetch = pageFetch;
  };
}

installNativeFetch();
