// A small menu at a point (a right-click or a manage button), over a transparent layer that
// closes it on a click or a right-click.

import { useEffect } from 'react';
import { createPortal } from 'react-dom';
import { useBackdropDismiss } from '../overlays/useBackdropDismiss';
import { Menu } from './Menu';

export interface ItemMenuEntry {
  label: string;
  danger?: boolean;
  onSelect: () => void;
}

export function ItemMenu({ x, y, label, entries, onClose }: { x: number; y: number; label: string; entries: readonly ItemMenuEntry[]; onClose: () => void }) {
  const layer = useBackdropDismiss(true, onClose);
  // Escape also closes the menu when the focus has left it (the layer keeps pointer input away).
  useEffect(() => {
    const onKey = (event: KeyboardEvent): void => {
      if (event.key === 'Escape') {
        event.preventDefault();
        onClose();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onClose]);
  return createPortal(
    <div
      className="fixed inset-0 z-[50]"
      {...layer}
      onContextMenu={(event) => {
        event.preventDefault();
        onClose();
      }}
    >
      <Menu
        label={label}
        onClose={onClose}
        className="fixed min-w-[132px] rounded-(--radius-control) border border-(--border-hairline) bg-(--surface) p-1 text-sm shadow-[var(--card-shadow)]"
        style={{ left: x, top: y }}
      >
        {entries.map((entry) => (
          <button
            key={entry.label}
            type="button"
            role="menuitem"
            className={`block w-full rounded-[6px] px-3 py-1.5 text-left hover:bg-(--surface-hover) ${entry.danger ? 'text-(--priority-high)' : 'text-(--text-primary)'}`}
            onClick={() => {
              onClose();
              entry.onSelect();
            }}
          >
            {entry.label}
          </button>
        ))}
      </Menu>
    </div>,
    document.body,
  );
}
