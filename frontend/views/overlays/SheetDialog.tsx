// The modal surface of the main window's editors: a side panel or a centred dialog on wide
// windows, a bottom sheet on narrow ones that can be pulled up, down and flicked away.

import { AnimatePresence, animate, motion, useIsPresent, useMotionValue, useReducedMotion, useTransform } from 'framer-motion';
import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../i18n';
import { PageErrorBoundary } from '../common/PageErrorBoundary';
import { useNarrowWindow } from '../shell/useViewportMode';
import { pulledExtra, releaseOutcome, SHEET_BASE_SHARE, SHEET_EXPANDED_SHARE, trackVelocity } from './sheetPull';
import { useBackdropDismiss } from './useBackdropDismiss';
import { SHEET_LEVEL, useSheetFocusTrap } from './useSheetFocusTrap';
import { useSheetTouchPull, type Pull } from './useSheetTouchPull';

export const spring = { type: 'spring', stiffness: 420, damping: 32 } as const;
const instant = { duration: 0 } as const;

export interface SheetDialogProps {
  open: boolean;
  onDismiss: () => void | Promise<unknown>;
  title?: string;
  children?: ReactNode;
  className?: string;
  placement?: 'side' | 'bottom';
  initialFocus?: boolean;
  subtleBackdrop?: boolean;
}

export function SheetDialog(props: SheetDialogProps) {
  return createPortal(<AnimatePresence>{props.open ? <SheetSurface key="sheet" {...props} /> : null}</AnimatePresence>, document.body);
}

function viewportHeight(): number {
  return window.visualViewport?.height ?? window.innerHeight;
}


/** The panel's entrance and exit, and its shape: a bottom sheet when narrow, else a side panel or a centred dialog. */
function sheetPresentation(narrow: boolean, placement: 'side' | 'bottom', reduced: boolean) {
  const panelMotion = narrow
    ? { initial: reduced ? { opacity: 0 } : { y: '100%' }, animate: { y: 0, opacity: 1 }, exit: reduced ? { opacity: 0 } : { y: '100%' } }
    : placement === 'side'
      ? { initial: reduced ? { opacity: 0 } : { x: '100%', opacity: 0.6 }, animate: { x: 0, opacity: 1 }, exit: reduced ? { opacity: 0 } : { x: '100%', opacity: 0.6 } }
      : { initial: reduced ? { opacity: 0 } : { y: 12, scale: 0.97, opacity: 0 }, animate: { y: 0, scale: 1, opacity: 1 }, exit: reduced ? { opacity: 0 } : { y: 12, scale: 0.97, opacity: 0 } };

  const shape = narrow
    ? 'fixed inset-x-0 bottom-0 mx-auto flex w-full max-w-[640px] flex-col rounded-t-[18px] max-h-[92vh]'
    : placement === 'side'
      ? 'fixed inset-y-0 right-0 flex w-[min(30rem,calc(100vw-3rem))] flex-col rounded-tl-[18px]'
      : 'fixed inset-0 m-auto flex h-fit max-h-[86vh] w-[calc(100vw-32px)] max-w-[440px] flex-col rounded-[var(--radius-card)]';
  return { panelMotion, shape };
}

function SheetSurface({ open, onDismiss, title, children, className = '', placement = 'side', initialFocus = true, subtleBackdrop = false }: SheetDialogProps) {
  const { t } = useI18n();
  const narrow = useNarrowWindow();
  const reduced = useReducedMotion() ?? false;
  const present = useIsPresent();
  const panelRef = useRef<HTMLDivElement>(null);
  const contentRef = useRef<HTMLDivElement>(null);
  const [saveFailed, setSaveFailed] = useState(false);
  const [expanded, setExpanded] = useState(false);
  const expandedRef = useRef(false);
  const dismissing = useRef(false);
  const pull = useRef<Pull | null>(null);
  const suppressClick = useRef(false);
  const extra = useMotionValue(0);
  const [viewport, setViewport] = useState(viewportHeight);
  const height = useTransform(extra, (value) => SHEET_BASE_SHARE * viewport + Math.max(value, 0));
  const offset = useTransform(extra, (value) => Math.max(-value, 0));
  const titleId = useId();

  const restingExtra = useCallback(() => (expandedRef.current ? SHEET_EXPANDED_SHARE * viewportHeight() : 0), []);
  const snap = useCallback(
    (animated = true) => {
      const target = restingExtra();
      if (animated && !reduced) animate(extra, target, spring);
      else extra.set(target);
    },
    [extra, reduced, restingExtra],
  );
  const setExpandedState = (value: boolean): void => {
    expandedRef.current = value;
    setExpanded(value);
    snap();
  };

  const dismiss = useCallback(async () => {
    if (dismissing.current || !open) return;
    dismissing.current = true;
    setSaveFailed(false);
    try {
      await onDismiss();
    } catch {
      setSaveFailed(true);
    } finally {
      dismissing.current = false;
      snap();
    }
  }, [onDismiss, open, snap]);

  useSheetFocusTrap(panelRef, present, () => void dismiss(), initialFocus);
  const backdrop = useBackdropDismiss(present, () => void dismiss());

  useEffect(() => {
    const onResize = (): void => {
      setViewport(viewportHeight());
      if (!pull.current) snap(false);
    };
    window.addEventListener('resize', onResize);
    window.visualViewport?.addEventListener('resize', onResize);
    return () => {
      window.removeEventListener('resize', onResize);
      window.visualViewport?.removeEventListener('resize', onResize);
    };
  }, [snap]);

  const canPull = (): boolean => narrow && open && present && !dismissing.current && !pull.current;
  const begin = (source: Pull['source'], y: number): void => {
    const now = performance.now();
    pull.current = { source, startY: y, startExtra: extra.get(), viewport: viewportHeight(), lastY: y, lastTime: now, velocity: 0, cancelled: false, moved: 0 };
  };
  const move = (y: number): void => {
    const p = pull.current;
    if (!p) return;
    const now = performance.now();
    p.velocity = trackVelocity(p.velocity, y - p.lastY, now - p.lastTime);
    p.lastY = y;
    p.lastTime = now;
    p.moved = y - p.startY;
    extra.set(pulledExtra(p.startExtra, p.moved, p.viewport));
  };
  const release = (cancelled: boolean): void => {
    const p = pull.current;
    if (!p) return;
    pull.current = null;
    if (Math.abs(p.moved) > 4) suppressClick.current = true;
    const content = contentRef.current;
    const outcome = releaseOutcome({
      pulled: p.moved,
      velocity: p.velocity,
      sinceLastMoveMs: performance.now() - p.lastTime,
      cancelled: cancelled || p.cancelled,
      contentAtTop: !content || content.scrollTop <= 0,
      startExtra: p.startExtra,
      extra: extra.get(),
      viewport: p.viewport,
    });
    if (outcome === 'dismiss') void dismiss();
    else if (outcome === 'expand') setExpandedState(true);
    else if (outcome === 'collapse') setExpandedState(false);
    else snap();
  };

  useSheetTouchPull(contentRef, narrow, { pull, canPull, begin, move, release });

  const transition = reduced ? instant : spring;
  const { panelMotion, shape } = sheetPresentation(narrow, placement, reduced);

  return (
    <div className="fixed inset-0 z-[45]" inert={!present}>
      <motion.div
        aria-hidden="true"
        className={`absolute inset-0 ${subtleBackdrop ? 'bg-[color-mix(in_srgb,var(--text-primary)_18%,transparent)]' : 'bg-[color-mix(in_srgb,var(--text-primary)_35%,transparent)] backdrop-blur-[2px]'}`}
        initial={{ opacity: 0 }}
        animate={{ opacity: narrow && expanded ? 0.35 : 1 }}
        exit={{ opacity: 0 }}
        transition={reduced ? instant : { duration: 0.18 }}
        data-testid="sheet-backdrop"
        {...backdrop}
      />
      <motion.div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        data-sheet-dialog={SHEET_LEVEL}
        className={`${shape} overflow-hidden bg-(--surface) text-(--text-primary) shadow-[var(--card-shadow)] outline-none ${className}`}
        style={narrow ? { height, y: offset } : undefined}
        transition={transition}
        {...panelMotion}
      >
        <span id={titleId} className="sr-only">
          {title ?? t('tasks.details')}
        </span>
        {narrow ? (
          <button
            type="button"
            className="flex h-6 w-full shrink-0 touch-none items-center justify-center"
            aria-label={t(expanded ? 'tasks.collapseDetails' : 'tasks.expandDetails')}
            onPointerDown={(event) => {
              if (event.button !== 0 || !canPull()) return;
              event.currentTarget.setPointerCapture?.(event.pointerId);
              begin('handle', event.clientY);
            }}
            onPointerMove={(event) => {
              if (pull.current?.source === 'handle') move(event.clientY);
            }}
            onPointerUp={() => {
              if (pull.current?.source === 'handle') release(false);
            }}
            onPointerCancel={() => release(true)}
            onLostPointerCapture={() => {
              if (pull.current?.source === 'handle') release(true);
            }}
            onClick={() => {
              if (suppressClick.current) {
                suppressClick.current = false;
                return;
              }
              setExpandedState(!expandedRef.current);
            }}
          >
            <span className="h-1 w-9 rounded-full bg-(--border-strong)" />
          </button>
        ) : null}
        {saveFailed ? (
          <p role="alert" className="mx-4 mt-3 rounded-(--radius-control) bg-[color-mix(in_srgb,var(--priority-high)_10%,transparent)] px-3 py-2 text-[length:var(--text-13)] text-(--priority-high)">
            {t('tasks.saveFailed')}
          </p>
        ) : null}
        {/* The centred dialog takes its content's height; a flexible content box would make it 0 high in WebKit. */}
        <div ref={contentRef} className={`min-h-0 overflow-y-auto overscroll-contain ${!narrow && placement === 'bottom' ? 'flex-initial' : 'flex-1'}`}>
          <PageErrorBoundary heading={title ?? t('tasks.details')} level={2} onClose={() => void dismiss()}>
            {children}
          </PageErrorBoundary>
        </div>
      </motion.div>
    </div>
  );
}
