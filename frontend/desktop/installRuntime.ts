// Hands the sign-in gate the real desktop runtime loop. The loop's module (with the data
// layer) loads on the first start, so the first screen does not wait for it.

import { setDesktopRuntimeStarter } from '../settings/desktopRuntime';

export function installDesktopRuntime(): void {
  setDesktopRuntimeStarter((userId) => {
    let stopped = false;
    let stop: (() => void) | null = null;
    void import('./desktopRuntime').then(
      (runtime) => {
        if (!stopped) stop = runtime.startDesktopRuntime(userId);
      },
      (error: unknown) => console.error('Tovimar widget or reminder update failed', error),
    );
    return () => {
      stopped = true;
      stop?.();
    };
  });
}
