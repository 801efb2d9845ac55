import { act, render, screen } from '@testing-library/react';
import { useRef } from 'react';
import { describe, expect, it } from 'vitest';
import { useMoreBelow } from './useMoreBelow';

function Area() {
  const area = useRef<HTMLDivElement>(null);
  const more = useMoreBelow(area);
  return (
    <div ref={area} data-testid="area">
      <p>{more ? 'more' : 'end'}</p>
    </div>
  );
}

// jsdom lays nothing out: the area's sizes are set by hand, then a scroll event tells the hook.
function sized(element: HTMLElement, sizes: { scrollTop: number; clientHeight: number; scrollHeight: number }) {
  for (const [name, value] of Object.entries(sizes)) Object.defineProperty(element, name, { configurable: true, value });
  act(() => {
    element.dispatchEvent(new Event('scroll'));
  });
}

describe('useMoreBelow', () => {
  it.each([
    ['content that fits', { scrollTop: 0, clientHeight: 600, scrollHeight: 600 }, 'end'],
    ['content below the fold', { scrollTop: 0, clientHeight: 600, scrollHeight: 800 }, 'more'],
    ['scrolled part of the way', { scrollTop: 150, clientHeight: 600, scrollHeight: 800 }, 'more'],
    ['scrolled to the end', { scrollTop: 200, clientHeight: 600, scrollHeight: 800 }, 'end'],
    ['a few pixels short of the end', { scrollTop: 195, clientHeight: 600, scrollHeight: 800 }, 'end'],
  ])('%s', (_name, sizes, shown) => {
    render(<Area />);
    sized(screen.getByTestId('area'), sizes);
    expect(screen.getByText(shown)).toBeTruthy();
  });
});
