// An accessible drop-down list: a combobox button that opens a listbox with keyboard movement.

import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Check, ChevronDown } from 'lucide-react';

export interface ListboxOption {
  value: string;
  label: string;
  disabled?: boolean;
}

const ROW_PX = 40;
const MAX_PX = 256;
const MARGIN_PX = 12;

/** Where the list opens and how tall it may be, from the button's place in the window. */
export function listPlacement(rect: { top: number; bottom: number }, windowHeight: number, optionCount: number): { up: boolean; maxHeight: number } {
  const below = windowHeight - rect.bottom - MARGIN_PX;
  const above = rect.top - MARGIN_PX;
  const up = below < Math.min(optionCount * ROW_PX + 8, MAX_PX) && above > below;
  return { up, maxHeight: Math.max(120, Math.min(MAX_PX, up ? above : below)) };
}

/** The next enabled option from an index in a direction, staying put at the ends. */
export function stepEnabled(options: readonly ListboxOption[], from: number, step: 1 | -1): number {
  for (let index = from + step; index >= 0 && index < options.length; index += step) {
    if (!options[index]!.disabled) return index;
  }
  return from;
}

export function ListboxSelect(props: {
  value: string;
  options: readonly ListboxOption[];
  onChange: (value: string) => void;
  disabled?: boolean;
  id?: string;
  ariaLabel?: string;
}) {
  const listId = useId();
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const [placement, setPlacement] = useState({ up: false, maxHeight: MAX_PX });
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const selectedIndex = props.options.findIndex((option) => option.value === props.value);
  const firstEnabled = props.options.findIndex((option) => !option.disabled);
  const lastEnabled = props.options.findLastIndex((option) => !option.disabled);

  const show = () => {
    if (props.disabled) return;
    const rect = button.current?.getBoundingClientRect() ?? { top: 0, bottom: 0 };
    setPlacement(listPlacement(rect, window.innerHeight, props.options.length));
    setActive(selectedIndex >= 0 && !props.options[selectedIndex]!.disabled ? selectedIndex : firstEnabled);
    setOpen(true);
  };
  const choose = (index: number) => {
    const option = props.options[index];
    if (!option || option.disabled) return;
    setOpen(false);
    if (option.value !== props.value) props.onChange(option.value);
  };

  const [wasDisabled, setWasDisabled] = useState(props.disabled);
  if (wasDisabled !== props.disabled) {
    setWasDisabled(props.disabled);
    if (props.disabled) setOpen(false);
  }

  useEffect(() => {
    if (!open) return undefined;
    const onPointer = (event: PointerEvent | MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', onPointer);
    document.addEventListener('mousedown', onPointer);
    return () => {
      document.removeEventListener('pointerdown', onPointer);
      document.removeEventListener('mousedown', onPointer);
    };
  }, [open]);

  useLayoutEffect(() => {
    if (open) document.getElementById(`${listId}-${active}`)?.scrollIntoView?.({ block: 'nearest' });
  }, [open, active, listId]);

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (!open) {
      if (['ArrowDown', 'ArrowUp', 'Enter', ' '].includes(event.key)) {
        event.preventDefault();
        show();
      }
      return;
    }
    const moves: Record<string, () => number> = {
      ArrowDown: () => stepEnabled(props.options, active, 1),
      ArrowUp: () => stepEnabled(props.options, active, -1),
      Home: () => firstEnabled,
      End: () => lastEnabled,
    };
    if (moves[event.key]) {
      event.preventDefault();
      setActive(moves[event.key]!());
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      choose(active);
    } else if (event.key === 'Escape') {
      // Closing the list must not also close an enclosing dialog.
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      setOpen(false);
    } else if (event.key === 'Tab') {
      setOpen(false);
    }
  };

  return (
    <div ref={root} className="relative inline-block min-w-48">
      <button
        ref={button}
        id={props.id}
        type="button"
        role="combobox"
        aria-label={props.ariaLabel}
        aria-expanded={open}
        aria-haspopup="listbox"
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open && active >= 0 ? `${listId}-${active}` : undefined}
        disabled={props.disabled}
        onClick={() => (open ? setOpen(false) : show())}
        onKeyDown={onKeyDown}
        className="flex w-full items-center justify-between gap-2 rounded-lg border border-(--border-strong) bg-(--surface) px-3 py-2 text-sm text-(--text-primary) disabled:opacity-60"
      >
        <span>{props.options[selectedIndex]?.label ?? ''}</span>
        <ChevronDown aria-hidden="true" className="size-4 text-(--text-muted)" />
      </button>
      {open ? (
        <ul
          id={listId}
          role="listbox"
          aria-label={props.ariaLabel}
          onMouseDown={(event) => event.preventDefault()}
          style={{ maxHeight: placement.maxHeight }}
          className={`absolute z-20 w-full overflow-y-auto rounded-lg bg-(--surface) py-1 shadow-[var(--card-shadow)] ${placement.up ? 'bottom-full mb-1' : 'top-full mt-1'}`}
        >
          {props.options.map((option, index) => (
            <li
              key={option.value}
              id={`${listId}-${index}`}
              role="option"
              aria-selected={option.value === props.value}
              aria-disabled={option.disabled || undefined}
              onMouseEnter={() => !option.disabled && setActive(index)}
              onClick={() => choose(index)}
              className={`flex h-10 cursor-pointer items-center gap-2 px-3 text-sm ${index === active ? 'bg-(--surface-hover)' : ''} ${option.disabled ? 'cursor-default opacity-50' : ''}`}
            >
              <span className="flex-1">{option.label}</span>
              {option.value === props.value ? <Check aria-hidden="true" className="size-4 text-(--accent)" /> : null}
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
