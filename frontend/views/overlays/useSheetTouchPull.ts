// Content touches of the narrow sheet: listeners of our own, since a pull must cancel the
// touch's scrolling (React's touch listeners are passive). A touch on a field is left to the field,
// one in scrolled content scrolls it, and one that moves down on content at its top pulls the sheet.

import { useEffect, type RefObject } from 'react';
import { classifyTouchMove } from './sheetPull';

export interface Pull {
  source: 'handle' | 'touch';
  startY: number;
  startExtra: number;
  viewport: number;
  lastY: number;
  lastTime: number;
  velocity: number;
  cancelled: boolean;
  moved: number;
}

const EDITABLE = 'input, textarea, select, [contenteditable=""], [contenteditable="true"]';

function scrolledBetween(target: Element | null, content: HTMLElement): boolean {
  for (let node = target; node && node !== content.parentElement; node = node.parentElement) {
    if (node.scrollTop > 0) return true;
    if (node === content) break;
  }
  return false;
}

export interface PullControls {
  pull: RefObject<Pull | null>;
  canPull(): boolean;
  begin(source: Pull['source'], y: number): void;
  move(y: number): void;
  release(cancelled: boolean): void;
}

export function useSheetTouchPull(contentRef: RefObject<HTMLDivElement | null>, narrow: boolean, { pull, canPull, begin, move, release }: PullControls): void {
  useEffect(() => {
    const content = contentRef.current;
    if (!content || !narrow) return undefined;
    let touch: { state: 'pending' | 'scroll' | 'pull'; x: number; y: number } | null = null;
    const onStart = (event: TouchEvent): void => {
      if (event.touches.length > 1) {
        if (pull.current) pull.current.cancelled = true;
        touch = null;
        return;
      }
      const first = event.touches[0];
      const target = event.target as Element | null;
      if (!first || (target && target.closest(EDITABLE))) {
        touch = null;
        return;
      }
      touch = { state: scrolledBetween(target, content) ? 'scroll' : 'pending', x: first.clientX, y: first.clientY };
    };
    const onMove = (event: TouchEvent): void => {
      const first = event.touches[0];
      if (!touch || !first) return;
      if (event.touches.length > 1) {
        if (pull.current) pull.current.cancelled = true;
        return;
      }
      if (touch.state === 'pending') {
        const scrolled = content.scrollTop > 0;
        const kind = classifyTouchMove(first.clientX - touch.x, first.clientY - touch.y, scrolled);
        if (kind === 'scroll') touch.state = 'scroll';
        else if (kind === 'pull' && event.cancelable && canPull() && !scrolled) {
          touch.state = 'pull';
          begin('touch', touch.y);
        }
      }
      if (touch.state === 'pull' && pull.current?.source === 'touch') {
        event.preventDefault();
        if (content.scrollTop > 0) pull.current.cancelled = true;
        move(first.clientY);
      }
    };
    const onEnd = (event: TouchEvent): void => {
      if (touch?.state === 'pull' && pull.current?.source === 'touch') release(event.type === 'touchcancel');
      touch = null;
    };
    content.addEventListener('touchstart', onStart, { passive: true });
    content.addEventListener('touchmove', onMove, { passive: false });
    content.addEventListener('touchend', onEnd);
    content.addEventListener('touchcancel', onEnd);
    return () => {
      content.removeEventListener('touchstart', onStart);
      content.removeEventListener('touchmove', onMove);
      content.removeEventListener('touchend', onEnd);
      content.removeEventListener('touchcancel', onEnd);
    };
  });
}
