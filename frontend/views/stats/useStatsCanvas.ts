// The statistics canvas: the tiles on show, mirrored on this device and saved to the account,
// with its undo stack (also on Ctrl+Z outside text fields) and the notice after an undo.

import { useEffect, useRef, useState } from 'react';
import { readStorage, writeStorage } from '../../ground/platform';
import { useI18n } from '../../i18n';
import { useTimedNotice } from '../common/useNotice';
import { defaultStatsCanvas, normalizeStatsCanvas, pushUndo, STATS_CANVAS_KEY, type StatsWidget } from './statsModel';

const TOAST_MS = 1_800;

function readLocalCanvas(): StatsWidget[] | null {
  const text = readStorage(STATS_CANVAS_KEY);
  if (!text) return null;
  try {
    return normalizeStatsCanvas(JSON.parse(text));
  } catch {
    return null;
  }
}

function writeLocalCanvas(canvas: StatsWidget[]): void {
  try {
    writeStorage(STATS_CANVAS_KEY, JSON.stringify(canvas));
  } catch {
    // The local mirror is a convenience; the account keeps the layout.
  }
}

/** The first canvas: the local copy, else the account's, else the default layout. */
export function initialCanvas(saved: unknown): StatsWidget[] {
  return readLocalCanvas() ?? normalizeStatsCanvas(saved) ?? defaultStatsCanvas();
}

const editableTarget = (target: EventTarget | null): boolean =>
  target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));

export function useStatsCanvas(savedCanvas: unknown, onSaveCanvas: (canvas: StatsWidget[]) => void) {
  const { t } = useI18n();
  const [canvas, setCanvas] = useState<StatsWidget[]>(() => initialCanvas(savedCanvas));
  const [undo, setUndo] = useState<StatsWidget[][]>([]);
  const toast = useTimedNotice('');

  // A change of the account's layout replaces the canvas when it differs; it is not an undo step
  // and is not written back, so two windows never echo each other. The layout the account already
  // holds when the page opens counts as such a change: the local copy is not kept up to date while
  // the page is closed, so it may be older than the account's.
  const savedText = JSON.stringify(savedCanvas ?? null);
  const [seenSaved, setSeenSaved] = useState('null');
  if (seenSaved !== savedText) {
    setSeenSaved(savedText);
    const remote = normalizeStatsCanvas(savedCanvas);
    if (remote && JSON.stringify(remote) !== JSON.stringify(canvas)) setCanvas(remote);
  }
  useEffect(() => {
    writeLocalCanvas(canvas);
  }, [canvas]);

  const commit = (next: StatsWidget[]): void => {
    setCanvas(next);
    writeLocalCanvas(next);
    onSaveCanvas(next);
  };
  const applyCanvas = (next: StatsWidget[]): void => {
    setUndo((stack) => pushUndo(stack, canvas));
    commit(next);
  };
  const undoLast = (): void => {
    const previous = undo[undo.length - 1];
    if (!previous) return;
    setUndo(undo.slice(0, -1));
    commit(previous);
    toast.show(t('views.stats.undoToast'), TOAST_MS);
  };
  const undoRef = useRef(undoLast);
  useEffect(() => {
    undoRef.current = undoLast;
  });
  useEffect(() => {
    const onKey = (event: KeyboardEvent): void => {
      if (!(event.ctrlKey || event.metaKey) || event.shiftKey || event.key.toLowerCase() !== 'z' || editableTarget(event.target)) return;
      event.preventDefault();
      undoRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  /** Ends a drag that began on `before`: a changed order becomes one undo step and is saved. */
  const finishReorder = (before: StatsWidget[]): void => {
    if (JSON.stringify(before.map((w) => w.id)) === JSON.stringify(canvas.map((w) => w.id))) return;
    setUndo((stack) => pushUndo(stack, before));
    writeLocalCanvas(canvas);
    onSaveCanvas(canvas);
  };
  return { canvas, setCanvas, undo, applyCanvas, undoLast, finishReorder, toast: toast.notice };
}
