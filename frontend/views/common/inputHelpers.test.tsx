// @vitest-environment jsdom
// The keyboard inset, focus-into-view and the reorder animation.
import { act, render } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { keyboardStateFor, useFocusIntoView } from './useKeyboardInset';
import { useReorderAnimation } from './useReorderAnimation';

describe('keyboard state from the visual viewport', () => {
  it.each([
    ['no keyboard', 800, 800, 0, { keyboardInset: 0, keyboardOpen: false, availableHeight: null }],
    ['a 60 px bar counts as closed', 800, 740, 0, { keyboardInset: 0, keyboardOpen: false, availableHeight: null }],
    ['a keyboard of 400 px', 800, 400, 0, { keyboardInset: 400, keyboardOpen: true, availableHeight: 376 }],
    ['a scrolled viewport', 800, 400, 100, { keyboardInset: 300, keyboardOpen: true, availableHeight: 376 }],
    ['at least 160 px stay available', 800, 150, 0, { keyboardInset: 650, keyboardOpen: true, availableHeight: 160 }],
  ])('%s', (_name, innerHeight, viewportHeight, offsetTop, state) => {
    expect(keyboardStateFor(innerHeight, viewportHeight, offsetTop)).toEqual(state);
  });
});

describe('focus into view', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function Form(props: { enabled?: boolean; inset?: number }) {
    const box = useRef<HTMLDivElement>(null);
    useFocusIntoView(box, props.inset ?? 0, props.enabled ?? true);
    return (
      <div ref={box}>
        <p>Title</p>
        <input aria-label="first" />
        <input aria-label="second" />
      </div>
    );
  }

  it('focuses the first field 120 ms after mounting and scrolls it into view', () => {
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    const { getByLabelText } = render(<Form />);
    act(() => vi.advanceTimersByTime(119));
    expect(document.activeElement).toBe(document.body);
    act(() => vi.advanceTimersByTime(1));
    expect(document.activeElement).toBe(getByLabelText('first'));
    expect(scrolled).toHaveBeenCalledWith({ block: 'nearest', behavior: 'smooth' });
  });

  it('keeps the focused field in view when the keyboard opens, and does nothing when disabled', () => {
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    const { getByLabelText, rerender } = render(
      <div role="dialog">
        <Form />
      </div>,
    );
    act(() => vi.advanceTimersByTime(200));
    getByLabelText('second').focus();
    scrolled.mockClear();
    rerender(
      <div role="dialog">
        <Form inset={300} />
      </div>,
    );
    act(() => vi.advanceTimersByTime(60));
    expect(scrolled.mock.contexts).toEqual([getByLabelText('second')]);

    scrolled.mockClear();
    render(<Form enabled={false} inset={300} />);
    act(() => vi.advanceTimersByTime(500));
    expect(scrolled).not.toHaveBeenCalled();
  });
});

describe('reorder animation', () => {
  // jsdom lays nothing out: each item reports a box 40 px high at its index in the list.
  beforeEach(() => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const index = [...(this.parentElement?.children ?? [])].indexOf(this);
      return new DOMRect(0, index * 40, 100, 40);
    });
  });
  afterEach(() => vi.restoreAllMocks());

  let reorderTo: (order: string[]) => void = () => undefined;
  function List() {
    const [order, setOrder] = useState(['a', 'b', 'c']);
    const reorder = useReorderAnimation(order.join());
    reorderTo = (next) => {
      reorder.snapshot();
      setOrder(next);
    };
    return (
      <ul>
        {order.map((id) => (
          <li key={id} ref={reorder.ref(id)} data-id={id} />
        ))}
      </ul>
    );
  }

  function transforms(container: HTMLElement): Record<string, string> {
    return Object.fromEntries([...container.querySelectorAll('li')].map((li) => [li.dataset.id, li.style.transform]));
  }

  it('puts moved items back at their old places, then lets them slide', () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
    const { container } = render(<List />);
    act(() => reorderTo(['c', 'a', 'b']));
    expect(transforms(container)).toEqual({ c: 'translate(0px, 80px)', a: 'translate(0px, -40px)', b: 'translate(0px, -40px)' });
    act(() => frames.splice(0).forEach((frame) => frame(0)));
    expect(transforms(container)).toEqual({ a: '', b: '', c: '' });
    expect(container.querySelector<HTMLElement>('[data-id=c]')!.style.transition).toContain('transform 220ms');
  });

  it('moves nothing with reduced motion', () => {
    const { container } = render(<List />);
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query.includes('reduce'), addEventListener() {}, removeEventListener() {} }));
    try {
      act(() => reorderTo(['b', 'a', 'c']));
      expect(transforms(container)).toEqual({ a: '', b: '', c: '' });
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
