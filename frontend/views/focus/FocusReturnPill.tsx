// The floating pill that leads back to the focus timer from any other page while a session is
// active: the session's time, refreshed while it runs; it can be dragged and snaps to a side.

import { animate, motion, useMotionValue, useReducedMotion } from 'framer-motion';
import { Timer } from 'lucide-react';
import { useLayoutEffect, useRef, useState } from 'react';
import type { FocusSessionRecord } from '../../ground/entities';
import { focusDisplaySeconds, formatFocusClock } from '../../domain/focusRules';
import { useI18n } from '../../i18n';
import { spring } from '../overlays/SheetDialog';
import { useNow } from './useFocusController';

const DRAG_THRESHOLD_PX = 6;

export function FocusReturnPill({ session, onReturn }: { session: FocusSessionRecord; onReturn: () => void }) {
  const { t } = useI18n();
  const now = useNow(session.status === 'running', session.id);
  const layer = useRef<HTMLDivElement>(null);
  const pill = useRef<HTMLButtonElement>(null);
  const reduced = useReducedMotion();
  // x is a motion value: it follows the pointer at once while dragging and springs to a side
  // on release; y only ever follows the pointer or the layer's size.
  const x = useMotionValue(0);
  const [pos, setPos] = useState<{ x: number; y: number } | null>(null);
  const side = useRef<'left' | 'right'>('right');
  const drag = useRef<{ px: number; py: number; x: number; y: number; moved: boolean } | null>(null);
  const dragged = useRef(false);

  const limits = (): { x: number; y: number } => ({
    x: Math.max(0, (layer.current?.clientWidth ?? 0) - (pill.current?.offsetWidth ?? 0)),
    y: Math.max(0, (layer.current?.clientHeight ?? 0) - (pill.current?.offsetHeight ?? 0)),
  });

  useLayoutEffect(() => {
    const place = (): void => {
      const limit = limits();
      const edge = side.current === 'right' ? limit.x : 0;
      x.set(edge);
      setPos((old) => ({ x: edge, y: old ? Math.min(old.y, limit.y) : limit.y }));
    };
    place();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(place) : null;
    if (layer.current) observer?.observe(layer.current);
    if (pill.current) observer?.observe(pill.current);
    window.addEventListener('resize', place);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', place);
    };
  }, [x]);

  return (
    <div ref={layer} className="pointer-events-none fixed top-[80px] right-3 bottom-[4.5rem] left-3 z-[70] md:right-5 md:bottom-5 md:left-5">
      <motion.button
        ref={pill}
        type="button"
        aria-label={t('views.focus.returnToTimer')}
        data-testid="focus-return-pill"
        className="pointer-events-auto absolute flex touch-none items-center gap-2 rounded-full bg-(--accent) px-4 py-2 text-(--on-accent) shadow-[var(--card-shadow)]"
        initial={{ opacity: 0 }}
        animate={{ opacity: 1 }}
        exit={{ opacity: 0 }}
        transition={{ duration: reduced ? 0 : 0.2 }}
        style={pos ? { left: x, top: pos.y } : { right: 0, bottom: 0 }}
        onPointerDown={(event) => {
          if (event.button !== 0 || !pos) return;
          dragged.current = false;
          drag.current = { px: event.clientX, py: event.clientY, x: pos.x, y: pos.y, moved: false };
          event.currentTarget.setPointerCapture?.(event.pointerId);
        }}
        onPointerMove={(event) => {
          const d = drag.current;
          if (!d) return;
          const dx = event.clientX - d.px;
          const dy = event.clientY - d.py;
          if (!d.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD_PX) return;
          d.moved = true;
          const limit = limits();
          const next = { x: Math.min(limit.x, Math.max(0, d.x + dx)), y: Math.min(limit.y, Math.max(0, d.y + dy)) };
          x.set(next.x);
          setPos(next);
        }}
        onPointerUp={() => {
          const d = drag.current;
          drag.current = null;
          if (!d?.moved) return;
          dragged.current = true;
          const limit = limits();
          side.current = x.get() >= limit.x / 2 ? 'right' : 'left';
          const edge = side.current === 'right' ? limit.x : 0;
          setPos((old) => (old ? { x: edge, y: old.y } : old));
          if (reduced) x.set(edge);
          else animate(x, edge, spring);
        }}
        onClick={() => {
          // A click that ends a drag is not a press.
          if (dragged.current) {
            dragged.current = false;
            return;
          }
          onReturn();
        }}
      >
        <Timer size={16} aria-hidden="true" />
        <span className="font-semibold tabular-nums">{formatFocusClock(focusDisplaySeconds(session, now))}</span>
      </motion.button>
    </div>
  );
}
