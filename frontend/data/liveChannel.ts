// The live channel: the WebSocket on which the server announces its changes, with its
// heartbeat, reconnection with backoff and the close codes that mean the session was revoked.

import type { ApiClient } from './apiClient';
import { platform, type WebSocketLike } from '../ground/platform';

export const PING_INTERVAL_MS = 25000;
export const LASTING_SOCKET_MS = 30000;
const REVOCATION_CLOSE_CODES = new Set([4001, 4401, 4403]);

export interface SyncEvent {
  type: string;
  payload?: unknown;
  data?: unknown;
  [key: string]: unknown;
}

/** Delay before a live-channel reconnection after `attempts` reconnections, jittered by `random` in [0, 1). */
export function reconnectDelayMs(attempts: number, random: number): number {
  return Math.min(30000, 500 * 2 ** Math.min(attempts, 6)) * (0.75 + 0.25 * random);
}

export interface LiveChannelOptions {
  api: ApiClient;
  onEvent: (event: SyncEvent) => void;
  onConnectionChange: (connected: boolean) => void;
  /** The socket closed with a revocation code (4001, 4401 or 4403). */
  onRevoked: (code: number) => void;
}

const LIVE_EVENT_TYPES = new Set(['sync_available', 'focus_state_changed', 'preferences_updated']);

/** The WebSocket that announces the server's changes. */
export class LiveChannel {
  readonly options: LiveChannelOptions;
  readonly api: ApiClient;
  socket: WebSocketLike | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private heartbeat: ReturnType<typeof setInterval> | null = null;
  running = false;
  attempts = 0;
  connectedBefore = false;

  constructor(options: LiveChannelOptions) {
    this.options = options;
    this.api = options.api;
  }

  /** The socket address: the server's /ws with the access token, ws or wss after the base scheme. */
  socketUrl(token: string): string {
    const url = new URL(this.api.resolveUrl('/ws'));
    url.searchParams.set('token', token);
    url.protocol = new URL(this.api.resolveUrl('')).protocol === 'https:' ? 'wss:' : 'ws:';
    return url.toString();
  }

  start(): void {
    if (this.running || !platform().webSocket()) return;
    this.running = true;
    this.connect();
  }

  private connect(): void {
    if (!this.running) return;
    const token = this.api.getAccessToken();
    if (!token) {
      this.stop();
      return;
    }
    const Socket = platform().webSocket();
    let socket: WebSocketLike;
    try {
      if (!Socket) throw new Error('WebSocket unavailable');
      socket = new Socket(this.socketUrl(token));
    } catch {
      this.reconnect();
      return;
    }
    const createdAt = Date.now();
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      this.connectedBefore = true;
      this.options.onConnectionChange(true);
      if (this.heartbeat) clearInterval(this.heartbeat);
      this.heartbeat = setInterval(() => {
        try {
          if (this.socket === socket && socket.readyState === 1) socket.send('ping');
        } catch {
          // A failed ping is ignored; the close handler reconnects.
        }
      }, PING_INTERVAL_MS);
    };
    socket.onmessage = (message) => {
      if (this.socket !== socket || typeof message.data !== 'string' || message.data === 'pong') return;
      let event: unknown;
      try {
        event = JSON.parse(message.data);
      } catch {
        return;
      }
      if (typeof event !== 'object' || event === null) return;
      const type = (event as SyncEvent).type;
      if (typeof type === 'string' && LIVE_EVENT_TYPES.has(type)) this.options.onEvent(event as SyncEvent);
    };
    socket.onerror = () => undefined;
    socket.onclose = (close) => {
      if (this.socket !== socket) return;
      if (this.heartbeat) clearInterval(this.heartbeat);
      this.heartbeat = null;
      this.socket = null;
      this.options.onConnectionChange(false);
      if (REVOCATION_CLOSE_CODES.has(close.code)) {
        this.running = false;
        this.options.onRevoked(close.code);
        return;
      }
      if (Date.now() - createdAt >= LASTING_SOCKET_MS) this.attempts = 0;
      this.reconnect();
    };
  }

  private reconnect(): void {
    if (!this.running) return;
    const delay = reconnectDelayMs(this.attempts, platform().random());
    this.attempts += 1;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.connect();
    }, delay);
  }

  stop(): void {
    this.running = false;
    this.attempts = 0;
    this.connectedBefore = false;
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    if (this.heartbeat) clearInterval(this.heartbeat);
    this.heartbeat = null;
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      try {
        socket.close();
      } catch {
        // Already closed.
      }
    }
    this.options.onConnectionChange(false);
  }
}

