// The detail's drop-down menus (list, priority, tags): the shared menu under its button, closed
// by a mouse press outside it.

import { Check } from 'lucide-react';
import { useRef, type ReactNode } from 'react';
import { Menu } from '../../common/Menu';
import { useOutsidePress } from '../../common/useOutsidePress';

export function DetailMenu({ children, onClose, label }: { children: ReactNode; onClose(): void; label: string }) {
  const box = useRef<HTMLDivElement>(null);
  useOutsidePress(box, onClose);
  return (
    <Menu
      ref={box}
      label={label}
      onClose={onClose}
      data-detail-menu
      className="absolute top-full left-0 z-30 mt-1 max-h-72 w-60 overflow-auto rounded-xl border border-[var(--border-hairline)] bg-[var(--surface)] p-1 shadow-lg"
    >
      {children}
    </Menu>
  );
}

export function DetailMenuItem({ selected, onClick, children }: { selected: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      role="menuitemradio"
      aria-checked={selected}
      onClick={onClick}
      className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left text-sm text-[var(--text-primary)] hover:bg-[var(--surface-hover)]"
    >
      <span className="flex flex-1 items-center gap-2 truncate">{children}</span>
      {selected ? <Check aria-hidden="true" size={14} className="text-[var(--accent)]" /> : null}
    </button>
  );
}
