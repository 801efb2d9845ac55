// "#" suggestions for a text field: tracks the token at the caret, offers matching tags (and
// a create entry), and cuts the token out when one is chosen.

import { Plus } from 'lucide-react';
import { useCallback, useMemo, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { useI18n } from '../../i18n';
import { activeTagToken, rankTagSuggestions, removeTagToken, suggestionName, type TagItem, type TagSuggestion } from './tagSuggestions';
import { normalizeHex } from '../../theme/colors';
import { TAG_CHIP_FALLBACK } from '../workspace/colors';

type Field = HTMLInputElement | HTMLTextAreaElement;

export const SUGGESTION_WIDTH = 224;

/** True while an input method is composing: Enter and arrows belong to it. WebKit may report 229 after compositionend. */
export function isComposingKey(event: KeyboardEvent): boolean {
  return event.nativeEvent.isComposing || event.keyCode === 229;
}

const mirroredProperties = [
  'boxSizing',
  'width',
  'overflowX',
  'overflowY',
  'borderTopWidth',
  'borderRightWidth',
  'borderBottomWidth',
  'borderLeftWidth',
  'paddingTop',
  'paddingRight',
  'paddingBottom',
  'paddingLeft',
  'fontStyle',
  'fontVariant',
  'fontWeight',
  'fontStretch',
  'fontSize',
  'fontFamily',
  'lineHeight',
  'textAlign',
  'textTransform',
  'textIndent',
  'letterSpacing',
  'wordSpacing',
  'tabSize',
] as const;

/** Where the caret sits inside the field, measured on a hidden copy holding the text up to it. */
function caretOffset(field: Field, caret: number): { left: number; top: number; lineHeight: number } {
  const style = window.getComputedStyle(field);
  const mirror = document.createElement('div');
  for (const property of mirroredProperties) mirror.style[property] = style[property];
  mirror.style.position = 'absolute';
  mirror.style.visibility = 'hidden';
  mirror.style.whiteSpace = field instanceof HTMLTextAreaElement ? 'pre-wrap' : 'pre';
  if (field instanceof HTMLTextAreaElement) mirror.style.overflowWrap = 'break-word';
  mirror.textContent = field.value.slice(0, caret);
  const marker = document.createElement('span');
  marker.textContent = field.value.slice(caret, caret + 1) || '.';
  mirror.appendChild(marker);
  document.body.appendChild(mirror);
  const fontSize = parseFloat(style.fontSize) || 14;
  const lineHeight = parseFloat(style.lineHeight) || fontSize * 1.4;
  const result = { left: marker.offsetLeft - field.scrollLeft, top: marker.offsetTop - field.scrollTop, lineHeight };
  mirror.remove();
  return result;
}

export interface TagSuggestionsOptions {
  value: string;
  tags: readonly TagItem[];
  onValueChange(text: string): void;
  onSelectTag(name: string, text: string): void;
}

export interface TagSuggestionsBinding {
  ref: RefObject<Field | null>;
  bind: {
    onFocus(): void;
    onBlur(): void;
    onChange(event: { target: Field }): void;
    onSelect(): void;
    onKeyDown(event: KeyboardEvent<Field>): void;
  };
  popover: ReactNode;
  /** True while the list is shown (the field's own Enter must not submit then). */
  open: boolean;
}

export function useTagSuggestions({ value, tags, onValueChange, onSelectTag }: TagSuggestionsOptions): TagSuggestionsBinding {
  const { t } = useI18n();
  const ref = useRef<Field | null>(null);
  const [focused, setFocused] = useState(false);
  // The caret and, for a token, where the list goes: measured in the event handlers, where the field is at hand.
  const [at, setAt] = useState<{ caret: number; left: number; top: number }>({ caret: 0, left: 0, top: 0 });
  const [dismissedStart, setDismissedStart] = useState<number | null>(null);
  const [highlight, setHighlight] = useState({ query: '', index: 0 });

  const token = focused ? activeTagToken(value, Math.min(at.caret, value.length)) : null;
  const dismissed = dismissedStart !== null && token !== null && token.start === dismissedStart;
  const suggestions = useMemo(() => (token && !dismissed ? rankTagSuggestions(tags, token.query) : []), [token?.query, dismissed, tags]); // eslint-disable-line react-hooks/exhaustive-deps
  const open = suggestions.length > 0;
  const index = token && highlight.query === token.query ? Math.min(highlight.index, suggestions.length - 1) : 0;

  const track = useCallback((field: Field, text: string = field.value) => {
    const caret = field.selectionStart ?? text.length;
    const found = activeTagToken(text, caret);
    // A dismissed token stays quiet until the field loses the token at that start.
    setDismissedStart((start) => (start !== null && found?.start === start ? start : null));
    if (!found) {
      setAt({ caret, left: 0, top: 0 });
      return;
    }
    const offset = caretOffset(field, found.end);
    const container = field.offsetParent as HTMLElement | null;
    const maxLeft = Math.max(0, (container?.clientWidth ?? SUGGESTION_WIDTH) - SUGGESTION_WIDTH);
    setAt({
      caret,
      left: Math.min(maxLeft, Math.max(0, field.offsetLeft + offset.left)),
      top: field.offsetTop + offset.top + offset.lineHeight + 4,
    });
  }, []);

  const choose = useCallback(
    (suggestion: TagSuggestion) => {
      if (!token) return;
      const name = suggestionName(suggestion);
      const next = removeTagToken(value, token);
      onValueChange(next.text);
      setAt({ caret: next.caret, left: 0, top: 0 });
      requestAnimationFrame(() => {
        const field = ref.current;
        if (!field) return;
        field.focus();
        field.setSelectionRange(next.caret, next.caret);
      });
      onSelectTag(name, next.text);
    },
    [token, value, onValueChange, onSelectTag],
  );

  const onKeyDown = (event: KeyboardEvent<Field>): void => {
    if (!open || !token || isComposingKey(event)) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setHighlight({ query: token.query, index: (index + step + suggestions.length) % suggestions.length });
    } else if (event.key === 'Enter' || event.key === 'Tab') {
      event.preventDefault();
      const chosen = suggestions[index];
      if (chosen) choose(chosen);
    } else if (event.key === 'Escape') {
      // Consumed here: the surrounding sheet must not close.
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      setDismissedStart(token.start);
    }
  };

  let popover: ReactNode = null;
  if (open && token) {
    popover = (
      <ul
        role="listbox"
        aria-label={t('tasks.tagSuggestions')}
        className="absolute z-20 max-h-64 overflow-auto rounded-xl border border-[var(--border-hairline)] bg-[var(--surface)] p-1 text-sm shadow-lg"
        style={{ left: at.left, top: at.top, width: SUGGESTION_WIDTH }}
      >
        {suggestions.map((suggestion, i) => (
          <li
            key={suggestion.kind === 'tag' ? suggestion.tag.id : `create:${suggestion.name}`}
            role="option"
            aria-selected={i === index}
            onMouseDown={(event) => {
              event.preventDefault();
              choose(suggestion);
            }}
            onMouseEnter={() => setHighlight({ query: token.query, index: i })}
            className={`flex cursor-pointer items-center gap-2 rounded-lg px-2 py-1.5 text-[var(--text-primary)] ${i === index ? 'bg-[var(--surface-hover)]' : ''}`}
          >
            {suggestion.kind === 'tag' ? (
              <>
                <span
                  aria-hidden="true"
                  className="h-2 w-2 shrink-0 rounded-full"
                  style={{ background: normalizeHex(suggestion.tag.color, TAG_CHIP_FALLBACK) }}
                />
                <span className="truncate">{suggestion.tag.label}</span>
              </>
            ) : (
              <>
                <Plus aria-hidden="true" size={14} className="shrink-0 text-[var(--accent)]" />
                <span className="truncate">{t('tasks.createNamedTag', { name: suggestion.name })}</span>
              </>
            )}
          </li>
        ))}
      </ul>
    );
  }

  return {
    ref,
    open,
    popover,
    bind: {
      onFocus: () => {
        setFocused(true);
        if (ref.current) track(ref.current);
      },
      onBlur: () => setFocused(false),
      onChange: (event) => {
        onValueChange(event.target.value);
        track(event.target);
      },
      onSelect: () => {
        if (ref.current) track(ref.current);
      },
      onKeyDown,
    },
  };
}
