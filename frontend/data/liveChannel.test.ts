// @vitest-environment node
// The live channel on a fake clock, with a socket under the test's control.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from './apiClient';
import { LiveChannel } from './liveChannel';
import { browserPlatform, setPlatform } from '../ground/platform';
import { FakeSocket } from './testing/fakeSocket';
import { makeToken } from './testing/harness';

const BASE = 'https://planner.example';
const token = makeToken({ sub: 'u1', sid: 's1' });

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
});

afterEach(() => {
  vi.useRealTimers();
  setPlatform(browserPlatform);
});

describe('live channel', () => {
  function channel(baseUrl: string, random = 0) {
    FakeSocket.made = [];
    setPlatform({ ...browserPlatform, webSocket: () => FakeSocket, random: () => random });
    const events: unknown[] = [];
    const connections: boolean[] = [];
    let revoked = 0;
    const live = new LiveChannel({
      api: new ApiClient({ baseUrl, tokens: { accessToken: token, refreshToken: 'r' } }),
      onEvent: (event) => events.push(event),
      onConnectionChange: (connected) => connections.push(connected),
      onRevoked: () => (revoked += 1),
    });
    return { live, events, connections, revoked: () => revoked };
  }

  it('connects with the token, ws or wss after the base scheme', () => {
    const secure = channel('https://planner.example');
    secure.live.start();
    expect(FakeSocket.made[0]!.url).toBe(`wss://planner.example/ws?token=${token}`);
    secure.live.stop();
    const plain = channel('http://127.0.0.1:1420');
    plain.live.start();
    expect(FakeSocket.made[0]!.url).toBe(`ws://127.0.0.1:1420/ws?token=${token}`);
    plain.live.stop();
  });

  it('pings every 25 seconds and hands on only the three event types', () => {
    const { live, events } = channel(BASE);
    live.start();
    const socket = FakeSocket.made[0]!;
    socket.open();
    vi.advanceTimersByTime(50000);
    expect(socket.sent).toEqual(['ping', 'ping']);
    for (const data of ['pong', 'not json', '{"type":"hello"}', new ArrayBuffer(2), '{"type":"preferences_updated"}']) {
      socket.onmessage?.({ data });
    }
    expect(events).toEqual([{ type: 'preferences_updated' }]);
    live.stop();
  });

  it('reconnects after a lasting socket in 375 to 500 ms and backs off after quick closes', () => {
    const low = channel(BASE, 0);
    low.live.start();
    FakeSocket.made[0]!.open();
    vi.advanceTimersByTime(40000);
    FakeSocket.made[0]!.closeWith(1006);
    vi.advanceTimersByTime(374);
    expect(FakeSocket.made).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.made).toHaveLength(2);
    // Two more quick closes: the third reconnection waits 2000 ms times the jitter.
    FakeSocket.made[1]!.closeWith(1006);
    vi.advanceTimersByTime(750);
    FakeSocket.made[2]!.closeWith(1006);
    vi.advanceTimersByTime(1499);
    expect(FakeSocket.made).toHaveLength(3);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.made).toHaveLength(4);
    low.live.stop();

    const high = channel(BASE, 0.99);
    high.live.start();
    FakeSocket.made[0]!.open();
    vi.advanceTimersByTime(40000);
    FakeSocket.made[0]!.closeWith(1000);
    vi.advanceTimersByTime(480);
    expect(FakeSocket.made).toHaveLength(1);
    vi.advanceTimersByTime(20);
    expect(FakeSocket.made).toHaveLength(2);
    high.live.stop();
  });

  it.each([4001, 4401, 4403])('close code %s stops the channel and reports the revocation', (code) => {
    const { live, connections, revoked } = channel(BASE);
    live.start();
    FakeSocket.made[0]!.open();
    FakeSocket.made[0]!.closeWith(code);
    vi.advanceTimersByTime(60000);
    expect(FakeSocket.made).toHaveLength(1);
    expect(revoked()).toBe(1);
    expect(live.running).toBe(false);
    expect(connections).toEqual([true, false]);
  });
});
