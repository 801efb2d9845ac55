// The focus views' signals: the completion chime and the break-end beep, and the web
// notifications. Every failure here is silent: a missing sound or notification must never stop
// a session.

export const FOCUS_NOTIFICATION_MS = 5_000;

function attempt<T>(action: () => T, fallback: T): T {
  try {
    return action();
  } catch {
    return fallback;
  }
}

let audioContext: AudioContext | null = null;

function sharedAudioContext(): AudioContext | null {
  if (!audioContext) {
    const Context = globalThis.AudioContext;
    if (typeof Context !== 'function') return null;
    audioContext = new Context();
  }
  if (audioContext.state === 'suspended') void audioContext.resume().catch(() => undefined);
  return audioContext;
}

type GainStep = readonly ['linear' | 'exponential', value: number, at: number];
type Tone = readonly [frequency: number, from: number, to: number];

/** Sine tones through one gain that starts at 0 and follows the steps (times in seconds from now). */
function playTones(tones: readonly Tone[], steps: readonly GainStep[]): void {
  attempt(() => {
    const context = sharedAudioContext();
    if (!context) return;
    const t = context.currentTime;
    const gain = context.createGain();
    gain.connect(context.destination);
    gain.gain.setValueAtTime(0, t);
    for (const [kind, value, at] of steps) {
      if (kind === 'linear') gain.gain.linearRampToValueAtTime(value, t + at);
      else gain.gain.exponentialRampToValueAtTime(value, t + at);
    }
    for (const [frequency, from, to] of tones) {
      const oscillator = context.createOscillator();
      oscillator.type = 'sine';
      oscillator.frequency.value = frequency;
      oscillator.connect(gain);
      oscillator.start(t + from);
      oscillator.stop(t + to);
    }
  }, undefined);
}

/** Two sine tones, 523.25 Hz then 659.25 Hz, through one shaped gain. */
export function playFocusCompleteChime(): void {
  playTones(
    [
      [523.25, 0, 0.15],
      [659.25, 0.15, 0.5],
    ],
    [
      ['linear', 0.12, 0.02],
      ['exponential', 0.08, 0.15],
      ['linear', 0.12, 0.17],
      ['exponential', 0.001, 0.5],
    ],
  );
}

/** One sine tone of 440 Hz for 0.4 s. */
export function playBreakEndBeep(): void {
  playTones(
    [[440, 0, 0.4]],
    [
      ['linear', 0.1, 0.03],
      ['exponential', 0.001, 0.4],
    ],
  );
}

let permissionAsked = false;

function notificationApi(): typeof Notification | null {
  return typeof globalThis.Notification === 'function' ? globalThis.Notification : null;
}

/** Whether notifications may be shown; the platform is asked at most once per page load, never after a denial. */
export async function requestFocusNotificationPermission(): Promise<boolean> {
  const api = notificationApi();
  if (!api) return false;
  if (api.permission === 'granted') return true;
  if (api.permission === 'denied' || permissionAsked) return false;
  permissionAsked = true;
  try {
    return (await api.requestPermission()) === 'granted';
  } catch {
    return false;
  }
}

function notify(title: string, body: string, tag: string): void {
  const api = notificationApi();
  if (!api || api.permission !== 'granted') return;
  attempt(() => {
    const notification = new api(title, { body, tag, requireInteraction: false, silent: false });
    setTimeout(() => attempt(() => notification.close(), undefined), FOCUS_NOTIFICATION_MS);
  }, undefined);
}

export function notifyFocusComplete(titleText: string, durationText: string): void {
  notify('专注完成 · Focus Complete', `${titleText}\n${durationText}`, 'tovimar-focus-complete');
}

export function notifyBreakEnd(): void {
  notify('休息结束 · Break Complete', '休息时间到，准备开始新一轮专注吧', 'tovimar-break-end');
}
