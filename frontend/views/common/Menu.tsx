// The one menu surface of the main window: role "menu" with the keyboard model of menuKeys
// (arrows, Home and End over its items, Escape to close). The first item takes the focus when
// the menu opens, and the focus goes back to where it was when the menu closes.

import { useLayoutEffect, useRef, type HTMLAttributes, type KeyboardEvent, type Ref } from 'react';
import { isComposingKey } from './useTagSuggestions';
import { menuKeyAction } from './menuKeys';

const ITEM_SELECTOR = '[role="menuitem"]:not([disabled]), [role="menuitemradio"]:not([disabled]), [role="menuitemcheckbox"]:not([disabled])';

export interface MenuProps extends Omit<HTMLAttributes<HTMLDivElement>, 'role' | 'onKeyDown'> {
  /** The menu's accessible name. */
  label?: string;
  onClose(): void;
  ref?: Ref<HTMLDivElement>;
}

function assignRef<T>(ref: Ref<T> | undefined, value: T | null): void {
  if (typeof ref === 'function') ref(value);
  else if (ref) (ref as { current: T | null }).current = value;
}

function menuItems(menu: HTMLElement | null): HTMLElement[] {
  return [...(menu?.querySelectorAll<HTMLElement>(ITEM_SELECTOR) ?? [])];
}

export function Menu({ label, onClose, ref, children, ...rest }: MenuProps) {
  const box = useRef<HTMLDivElement | null>(null);
  useLayoutEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    menuItems(box.current)[0]?.focus({ preventScroll: true });
    const menu = box.current;
    return () => {
      // Only when the focus is still in the menu (or was dropped with it): an item that opened
      // another surface leaves the focus to that surface.
      const active = document.activeElement;
      const lost = !active || active === document.body || (menu?.contains(active) ?? false);
      if (lost && before?.isConnected && before !== document.body) before.focus({ preventScroll: true });
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>): void => {
    if (event.defaultPrevented || isComposingKey(event)) return;
    const target = event.target as HTMLElement;
    // Keys typed into a field inside the menu (a name, a number) stay with the field; Escape still closes.
    const onItem = target === event.currentTarget || target.matches(ITEM_SELECTOR);
    if (event.key !== 'Escape' && !onItem) return;
    const items = menuItems(box.current);
    const action = menuKeyAction(event.key, items.indexOf(target), items.length);
    if (!action) return;
    event.preventDefault();
    event.stopPropagation();
    if (action.kind === 'close') onClose();
    else items[action.index]?.focus();
  };

  return (
    <div
      {...rest}
      ref={(node) => {
        box.current = node;
        assignRef(ref, node);
      }}
      role="menu"
      aria-label={label}
      onKeyDown={onKeyDown}
    >
      {children}
    </div>
  );
}
