// @vitest-environment node
// Timing of the engine, on a fake clock.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from './apiClient';
import { LocalDatabase } from './localDatabase';
import { browserPlatform, setPlatform } from '../ground/platform';
import { SyncEngine } from './syncEngine';
import { FakeSocket } from './testing/fakeSocket';
import { makeToken } from './testing/harness';

const BASE = 'https://planner.example';
const token = makeToken({ sub: 'u1', sid: 's1' });

let windowEvents: EventTarget;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  windowEvents = new EventTarget();
  setPlatform({ ...browserPlatform, windowEvents: () => windowEvents, webSocket: () => null, locks: () => null, random: () => 0 });
});

afterEach(() => {
  vi.useRealTimers();
  setPlatform(browserPlatform);
});

let databases = 0;

function engineWith(fetch: (url: URL, init: RequestInit) => Promise<Response>): SyncEngine {
  databases += 1;
  const api = new ApiClient({
    baseUrl: BASE,
    tokens: { accessToken: token, refreshToken: 'r' },
    fetch: (input, init = {}) => fetch(new URL(String(input)), init),
  });
  current = new SyncEngine({ db: new LocalDatabase(`scheduling-${databases}`), api });
  return current;
}

const emptyPage = (): Response =>
  new Response(JSON.stringify({ changes: [], last_seq: 0, has_more: false }), { headers: { 'content-type': 'application/json' } });

let current: SyncEngine | null = null;

/** Lets the database work and the run in progress finish without moving the clock. */
async function drain(): Promise<void> {
  for (let i = 0; i < 5000; i += 1) {
    await new Promise<void>((resolve) => setImmediate(resolve));
    const running = (current as unknown as { backgroundRun: unknown } | null)?.backgroundRun;
    if (i > 20 && !running) return;
  }
}

/** Waits, without moving the fake clock, until the condition holds. */
async function until(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 20000 && !condition(); i += 1) await new Promise<void>((resolve) => setImmediate(resolve));
  if (!condition()) throw new Error('condition not reached');
}

const running = (engine: SyncEngine): boolean => Boolean((engine as unknown as { backgroundRun: unknown }).backgroundRun);

describe('engine timing', () => {
  it('retries a failing run after 1, 2, 4, 8, 16 and then 30 seconds; success resets the delay', async () => {
    const pulls: number[] = [];
    let failing = true;
    const engine = engineWith(async (url) => {
      if (url.pathname !== '/api/v1/sync/pull') throw new Error(`unexpected ${url.pathname}`);
      pulls.push(Date.now());
      if (failing) throw new TypeError('network down');
      return emptyPage();
    });
    // Started by hand: the periodic trigger would otherwise cut into the long waits.
    engine.lifecycle = new AbortController();
    const start = Date.now();
    engine.schedule(0);
    for (let run = 1; run <= 8; run += 1) {
      await vi.advanceTimersToNextTimerAsync();
      await until(() => pulls.length === run && !running(engine));
    }
    expect(pulls.map((t) => t - start)).toEqual([0, 1000, 3000, 7000, 15000, 31000, 61000, 91000]);
    failing = false;
    await vi.advanceTimersToNextTimerAsync();
    await until(() => pulls.length === 9 && !running(engine));
    expect(engine.retryCount).toBe(0);
    expect(engine.isIdle()).toBe(true);
    failing = true;
    engine.syncNow();
    for (let run = 10; run <= 11; run += 1) {
      await vi.advanceTimersToNextTimerAsync();
      await until(() => pulls.length === run && !running(engine));
    }
    expect(pulls[10]! - pulls[9]!).toBe(1000);
    engine.stop();
  });

  it('a trigger during a long retry wait runs after the debounce instead', async () => {
    const pulls: number[] = [];
    let failing = true;
    const engine = engineWith(async (url) => {
      if (url.pathname !== '/api/v1/sync/pull') throw new Error('unexpected');
      pulls.push(Date.now());
      if (failing) throw new TypeError('network down');
      return emptyPage();
    });
    engine.lifecycle = new AbortController();
    engine.schedule(0);
    for (let run = 1; run <= 5; run += 1) {
      await vi.advanceTimersToNextTimerAsync();
      await until(() => pulls.length === run && !running(engine));
    }
    // The next retry waits 16 seconds.
    expect(engine.retryCount).toBe(5);
    failing = false;
    const focusAt = Date.now();
    engine.syncNow();
    await vi.advanceTimersToNextTimerAsync();
    await until(() => pulls.length === 6 && !running(engine));
    expect(pulls[5]! - focusAt).toBe(30);
    expect(engine.retryCount).toBe(0);
    engine.stop();
  });

  it('stopping while a push waits for its turn leaves the outbox untouched and arms no retry', async () => {
    const requests: string[] = [];
    const engine = engineWith(async (url) => {
      requests.push(url.pathname);
      return emptyPage();
    });
    engine.start();
    await drain();
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const blocker = engine.exclusive(() => gate);
    await engine.enqueueMutation({ entityType: 'task', entityId: 't', op: 'upsert', payload: { title: 'x', userId: 'u1' } });
    const push = engine.pushOutbox().catch((error: unknown) => error);
    engine.stop();
    release();
    await blocker;
    expect(await push).toMatchObject({ name: 'AbortError' });
    expect(requests.filter((path) => path === '/api/v1/sync/push')).toEqual([]);
    expect(await engine.db.outbox.count()).toBe(1);
    expect(engine.isIdle()).toBe(true);
  });
});

describe('the engine and a revoked session', () => {
  it.each<[number, string]>([
    [4001, 'unauthorized'],
    [4401, 'unauthorized'],
    [4403, 'account-suspended'],
  ])('a live channel closed with %s revokes through the server client (%s) and clears its tokens', (code, reason) => {
    FakeSocket.made = [];
    setPlatform({ ...browserPlatform, webSocket: () => FakeSocket, windowEvents: () => windowEvents, locks: () => null, random: () => 0 });
    const api = new ApiClient({ baseUrl: BASE, tokens: { accessToken: token, refreshToken: 'r' } });
    const reasons: string[] = [];
    api.subscribeRevocation((why) => reasons.push(why));
    databases += 1;
    const engine = new SyncEngine({ db: new LocalDatabase(`revocation-${databases}`), api });
    engine.socket.start();
    FakeSocket.made[0]!.open();
    FakeSocket.made[0]!.closeWith(code);
    expect(reasons).toEqual([reason]);
    expect(api.getAccessToken()).toBeUndefined();
    engine.stop();
  });
});
