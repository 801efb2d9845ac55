import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'UTC';
});

import { notifyBreakEnd, notifyFocusComplete, playBreakEndBeep, playFocusCompleteChime, requestFocusNotificationPermission } from './focusSignals';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  localStorage.clear();
});


type Call = [string, ...unknown[]];

function fakeAudio(calls: Call[], state = 'running') {
  class Param {
    constructor(private readonly name: string) {}
    set value(v: number) {
      calls.push([`${this.name}.value`, v]);
    }
    setValueAtTime(v: number, t: number) {
      calls.push([`${this.name}.set`, v, t]);
    }
    linearRampToValueAtTime(v: number, t: number) {
      calls.push([`${this.name}.linear`, v, t]);
    }
    exponentialRampToValueAtTime(v: number, t: number) {
      calls.push([`${this.name}.exp`, v, t]);
    }
  }
  return class {
    currentTime = 10;
    state = state;
    destination = {};
    resume() {
      calls.push(['resume']);
      return Promise.resolve();
    }
    createGain() {
      return { gain: new Param('gain'), connect: () => calls.push(['gain.connect']) };
    }
    createOscillator() {
      const o = {
        type: '',
        frequency: new Param('freq'),
        connect: () => undefined,
        start: (t: number) => calls.push(['start', o.type, t]),
        stop: (t: number) => calls.push(['stop', t]),
      };
      return o;
    }
  };
}

describe('sounds', () => {
  it('plays the chime and the beep as shaped tones through one shared, resumed context', async () => {
    const calls: Call[] = [];
    vi.stubGlobal('AudioContext', fakeAudio(calls, 'suspended'));
    vi.resetModules();
    const effects = await import('./focusSignals');
    effects.playFocusCompleteChime();
    expect(calls).toEqual([
      ['resume'],
      ['gain.connect'],
      ['gain.set', 0, 10],
      ['gain.linear', 0.12, 10.02],
      ['gain.exp', 0.08, 10.15],
      ['gain.linear', 0.12, 10.17],
      ['gain.exp', 0.001, 10.5],
      ['freq.value', 523.25],
      ['start', 'sine', 10],
      ['stop', 10.15],
      ['freq.value', 659.25],
      ['start', 'sine', 10.15],
      ['stop', 10.5],
    ]);
    calls.length = 0;
    effects.playBreakEndBeep();
    expect(calls).toEqual([
      ['resume'],
      ['gain.connect'],
      ['gain.set', 0, 10],
      ['gain.linear', 0.1, 10.03],
      ['gain.exp', 0.001, 10.4],
      ['freq.value', 440],
      ['start', 'sine', 10],
      ['stop', 10.4],
    ]);
  });

  it('stays silent without Web Audio or when it fails', () => {
    vi.stubGlobal('AudioContext', undefined);
    expect(() => playFocusCompleteChime()).not.toThrow();
    vi.stubGlobal('AudioContext', class {
      constructor() {
        throw new Error('no audio device');
      }
    });
    expect(() => playBreakEndBeep()).not.toThrow();
  });
});

describe('notifications', () => {
  let shown: { title: string; options: NotificationOptions; closed: boolean }[];
  const fakeNotification = (permission: NotificationPermission, answer: NotificationPermission = 'granted') => {
    const requestPermission = vi.fn(async () => answer);
    class FakeNotification {
      static permission = permission;
      static requestPermission = requestPermission;
      entry: { title: string; options: NotificationOptions; closed: boolean };
      constructor(title: string, options: NotificationOptions) {
        this.entry = { title, options, closed: false };
        shown.push(this.entry);
      }
      close() {
        this.entry.closed = true;
      }
    }
    vi.stubGlobal('Notification', FakeNotification);
    return requestPermission;
  };
  beforeEach(() => {
    shown = [];
    vi.resetModules();
  });

  it('asks the platform at most once per page load', async () => {
    const ask = fakeNotification('default', 'denied');
    const effects = await import('./focusSignals');
    expect(await effects.requestFocusNotificationPermission()).toBe(false);
    expect(await effects.requestFocusNotificationPermission()).toBe(false);
    expect(ask).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['granted', true, 0],
    ['denied', false, 0],
  ] as const)('answers %s without asking', async (permission, answer, asked) => {
    const ask = fakeNotification(permission);
    expect(await requestFocusNotificationPermission()).toBe(answer);
    expect(ask).toHaveBeenCalledTimes(asked);
  });

  it('shows the two notifications and closes them after 5 seconds', () => {
    vi.useFakeTimers();
    fakeNotification('granted');
    notifyFocusComplete('Linked task', '25m');
    notifyBreakEnd();
    expect(shown.map((n) => [n.title, n.options])).toEqual([
      ['专注完成 · Focus Complete', { body: 'Linked task\n25m', tag: 'tovimar-focus-complete', requireInteraction: false, silent: false }],
      ['休息结束 · Break Complete', { body: '休息时间到，准备开始新一轮专注吧', tag: 'tovimar-break-end', requireInteraction: false, silent: false }],
    ]);
    vi.advanceTimersByTime(4_999);
    expect(shown.map((n) => n.closed)).toEqual([false, false]);
    vi.advanceTimersByTime(1);
    expect(shown.map((n) => n.closed)).toEqual([true, true]);
  });

  it('shows nothing without permission or without the API', () => {
    fakeNotification('default');
    notifyBreakEnd();
    vi.stubGlobal('Notification', undefined);
    notifyBreakEnd();
    expect(shown).toEqual([]);
  });
});
