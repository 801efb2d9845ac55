// The narrow sheet's pull physics, pure: how a touch on the content is classified, how the sheet
// follows a pull, and what a release does. Distances in px (down is positive), times in ms.

export type TouchClass = 'scroll' | 'wait' | 'pull';
export type PullOutcome = 'dismiss' | 'expand' | 'collapse' | 'keep';

export const SHEET_BASE_SHARE = 0.52;
export const SHEET_EXPANDED_SHARE = 0.4;
const STALE_MS = 90;

/** A pending content touch after a move of (dx, dy): scroll the content, wait, or start a pull. */
export function classifyTouchMove(dx: number, dy: number, contentScrolled: boolean): TouchClass {
  if (contentScrolled || dy < -4 || (Math.abs(dx) > 4 && Math.abs(dx) > Math.abs(dy))) return 'scroll';
  if (dy < 10 || dy <= 1.2 * Math.abs(dx)) return 'wait';
  return 'pull';
}

/** The tracked velocity (px/s) after a move: the new speed after a pause, else smoothed. */
export function trackVelocity(previous: number, distance: number, elapsedMs: number): number {
  const speed = elapsedMs > 0 ? (distance / elapsedMs) * 1000 : 0;
  return elapsedMs > STALE_MS ? speed : 0.35 * previous + 0.65 * speed;
}

/** The sheet's extra height while pulled `pulled` px down from `startExtra`. */
export function pulledExtra(startExtra: number, pulled: number, viewport: number): number {
  const limit = SHEET_EXPANDED_SHARE * viewport;
  let extra = startExtra - pulled;
  if (extra > limit) extra = limit + (extra - limit) * 0.18;
  return Math.max(extra, -SHEET_BASE_SHARE * viewport);
}

export interface PullRelease {
  pulled: number;
  velocity: number;
  sinceLastMoveMs: number;
  cancelled: boolean;
  contentAtTop: boolean;
  startExtra: number;
  extra: number;
  viewport: number;
}

export function releaseOutcome(r: PullRelease): PullOutcome {
  if (r.cancelled) return 'keep';
  const velocity = r.sinceLastMoveMs > STALE_MS ? 0 : r.velocity;
  const dismissDistance = 0.35 * (SHEET_BASE_SHARE * r.viewport + r.startExtra);
  if (r.contentAtTop && ((r.pulled > 40 && velocity > 600) || r.pulled > dismissDistance)) return 'dismiss';
  if (Math.abs(r.pulled) <= 12) return 'keep';
  if (velocity < -300 || (velocity <= 300 && r.extra > 0.2 * r.viewport)) return 'expand';
  return 'collapse';
}
