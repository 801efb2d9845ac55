// startSession(session) -> stop: the one place where the main window's per-session services
// start and stop. Their modules (with the data layer) load once the first screen is painted:
// evaluating them earlier would hold that paint back.

import type { Session } from './sessionServices';

export type { Session } from './sessionServices';

/** Resolves after the frame that follows the first render, or soon anyway: a hidden window draws no frames. */
function afterFirstPaint(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 250);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(timer);
        setTimeout(resolve, 0);
      }),
    );
  });
}

let services: Promise<typeof import('./sessionServices')> | null = null;

function loadServices(): Promise<typeof import('./sessionServices')> {
  // The views' record writes and preferences load as modules of their own, so the application
  // and the end-to-end tests (which import them by name) share one instance of each.
  services ??= afterFirstPaint().then(async () => {
    const [module] = await Promise.all([import('./sessionServices'), import('../data/entityAccess'), import('../data/preferencesStore')]);
    return module;
  });
  return services;
}

/** Starts every per-session service for the session; returns the stop, which ends them all. */
export function startSession(session: Session): () => void {
  let stopped = false;
  let stop: (() => void) | null = null;
  loadServices().then(
    (module) => {
      if (!stopped) stop = module.startServices(session);
    },
    (error: unknown) => console.error('Tovimar session services failed to load', error),
  );
  return () => {
    stopped = true;
    stop?.();
    stop = null;
  };
}
