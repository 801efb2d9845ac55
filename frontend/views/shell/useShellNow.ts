// The shell's clock: a date that moves on every half minute and when the window shows again.

import { useEffect, useState } from 'react';

const NOW_TICK_MS = 30_000;

export function useShellNow(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const tick = (): void => setNow(new Date());
    const timer = window.setInterval(tick, NOW_TICK_MS);
    document.addEventListener('visibilitychange', tick);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener('visibilitychange', tick);
    };
  }, []);
  return now;
}
