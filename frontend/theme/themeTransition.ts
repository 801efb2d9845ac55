// Runs a theme change at once or with a short cross-fade; only the newest change of a burst
// is applied.
import { shellIpc } from '../ground/shellIpc';

const VIEW_CLASS = 'theme-view-transition';
const COLOR_CLASS = 'theme-color-transition';
export const COLOR_TRANSITION_MS = 360;

interface ViewTransitionLike {
  finished: Promise<unknown>;
  skipTransition?: () => void;
}

type StartViewTransition = (update: () => void) => ViewTransitionLike;

// WebKitGTK's view transitions leave the main window's view blank for good when the shell draws
// it without GL compositing (which it does for opaque windows), so the shell's pages take the
// colour transition; a plain browser keeps the view transition.
function viewTransitionsAllowed(): boolean {
  return shellIpc() === null;
}

let sequence = 0;
let running: ViewTransitionLike | null = null;
let pendingRemoval: ReturnType<typeof setTimeout> | null = null;

function prefersReducedMotion(): boolean {
  try {
    return window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
  } catch {
    return false;
  }
}

/** Applies `change`, animated when asked and allowed; a later call supersedes an earlier one. */
export function runThemeTransition(change: () => void, animate: boolean): void {
  const id = ++sequence;
  const root = document.documentElement;
  if (running) {
    try {
      running.skipTransition?.();
    } catch {
      // already finished
    }
    running = null;
  }
  if (pendingRemoval !== null) {
    clearTimeout(pendingRemoval);
    pendingRemoval = null;
  }
  if (!animate || document.hidden || prefersReducedMotion()) {
    root.classList.remove(VIEW_CLASS, COLOR_CLASS);
    change();
    return;
  }
  const start = (document as Document & { startViewTransition?: StartViewTransition }).startViewTransition;
  if (typeof start === 'function' && viewTransitionsAllowed()) {
    root.classList.remove(COLOR_CLASS);
    root.classList.add(VIEW_CLASS);
    try {
      const transition = start.call(document, () => {
        if (id === sequence) change();
      });
      running = transition;
      const done = (): void => {
        if (id === sequence) {
          root.classList.remove(VIEW_CLASS);
          running = null;
        }
      };
      transition.finished.then(done, done);
      return;
    } catch {
      // fall back to the colour transition below
    }
  }
  root.classList.remove(VIEW_CLASS);
  if (!root.classList.contains(COLOR_CLASS)) {
    root.classList.add(COLOR_CLASS);
    // The transition rules must be in force before the colours change.
    void getComputedStyle(root).color;
  }
  change();
  pendingRemoval = setTimeout(() => {
    pendingRemoval = null;
    if (id === sequence) root.classList.remove(COLOR_CLASS);
  }, COLOR_TRANSITION_MS);
}
