// Routes the page's requests to the configured server's /api/ and /files/ paths through the
// desktop shell's HTTP client; everything else keeps the page's own fetch.
//
// The shell's HTTP operations (answers and refusals as its IPC object gives them):
//   plugin:http|fetch {clientConfig: {method, url, headers: [name, value][], data?: base64}} -> request id
//   plugin:http|fetch_send {rid} -> {status, statusText, url, headers: [name, value][]}
//   plugin:http|fetch_read_body {rid} -> the next chunk as base64, null at the end
//   plugin:http|fetch_cancel {rid}, plugin:http|fetch_cancel_body {rid}
// A refusal (an address outside the window's HTTP scope) or a connection failure rejects with
// the shell's error text. The shell's connect time-out is the request time-out, 15 s.

import { shellIpc, type ShellIpc as PageShellIpc } from '../ground/shellIpc';
import { api, withTimeout } from './apiClient';

/** What request routing needs of the shell's IPC object. */
export type ShellIpc = Pick<PageShellIpc, 'invoke'>;


interface ShellHttpHead {
  status: number;
  statusText?: string;
  url?: string;
  headers?: [string, string][];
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

/** Performs one request through the shell's HTTP client. */
export async function shellFetch(ipc: ShellIpc, request: Request, callerSignal: AbortSignal | null): Promise<Response> {
  // Serialising through Request gives FormData bodies their multipart boundary header.
  const bytes = request.body ? new Uint8Array(await request.arrayBuffer()) : null;
  const clientConfig: Record<string, unknown> = {
    method: request.method,
    url: request.url,
    headers: [...request.headers.entries()],
  };
  if (bytes) clientConfig.data = toBase64(bytes);
  return withTimeout(callerSignal, async (signal) => {
    const rid = (await ipc.invoke('plugin:http|fetch', { clientConfig })) as number;
    let receiving = false;
    const cancel = (): void => {
      const command = receiving ? 'plugin:http|fetch_cancel_body' : 'plugin:http|fetch_cancel';
      ipc.invoke(command, { rid }).catch(() => undefined);
    };
    if (signal.aborted) {
      cancel();
      throw signal.reason;
    }
    signal.addEventListener('abort', cancel, { once: true });
    let head: ShellHttpHead;
    try {
      head = (await ipc.invoke('plugin:http|fetch_send', { rid })) as ShellHttpHead;
    } catch (error) {
      signal.removeEventListener('abort', cancel);
      throw error;
    }
    signal.removeEventListener('abort', cancel);
    receiving = true;
    // The time-out above ends with the answer's head; the body is bounded by the caller's signal
    // (the server client's own time-out covers the whole exchange).
    const cancelBody = (): void => cancel();
    let body: ReadableStream<Uint8Array> | null = null;
    if (nullBodyStatuses.has(head.status)) {
      cancel();
    } else {
      if (callerSignal?.aborted) cancel();
      callerSignal?.addEventListener('abort', cancelBody, { once: true });
      const done = (): void => callerSignal?.removeEventListener('abort', cancelBody);
      body = new ReadableStream<Uint8Array>({
        async pull(controller) {
          try {
            const chunk = (await ipc.invoke('plugin:http|fetch_read_body', { rid })) as string | null;
            if (chunk === null || chunk === undefined) {
              done();
              controller.close();
            } else {
              controller.enqueue(fromBase64(chunk));
            }
          } catch (error) {
            done();
            controller.error(callerSignal?.aborted ? callerSignal.reason : error);
          }
        },
        cancel() {
          done();
          cancel();
        },
      });
    }
    const response = new Response(body, { status: head.status, statusText: head.statusText ?? '', headers: head.headers ?? [] });
    if (head.url) Object.defineProperty(response, 'url', { value: head.url });
    return response;
  });
}

/** Replaces the global fetch by the router; returns a function that puts the page's fetch back. */
export function installNativeFetch(ipc: ShellIpc | null = shellIpc()): () => void {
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
