import { act, render, screen } from '@testing-library/react';
import { useRef } from 'react';
import { describe, expect, it } from 'vitest';
import { useBelowFold } from './useBelowFold';

function Area() {
  const area = useRef<HTMLDivElement>(null);
  const target = useRef<HTMLButtonElement>(null);
  const below = useBelowFold(area, target);
  return (
    <div ref={area} data-testid="area">
      <p>{below ? 'below' : 'in view'}</p>
      <button ref={target} type="button">
        Submit
      </button>
    </div>
  );
}

// jsdom lays nothing out: the feet of the area and of the target are set by hand, then a scroll
// event tells the hook.
function place(element: HTMLElement, bottom: number) {
  element.getBoundingClientRect = () => ({ bottom }) as DOMRect;
}

describe('useBelowFold', () => {
  it.each([
    ['a target above the foot of the view', 600, 500, 'in view'],
    ['a target at the foot', 600, 600, 'in view'],
    ['a target a few pixels past the foot', 600, 603, 'in view'],
    ['a target below the foot', 600, 680, 'below'],
  ])('%s', (_name, areaFoot, targetFoot, shown) => {
    render(<Area />);
    const area = screen.getByTestId('area');
    place(area, areaFoot);
    place(screen.getByRole('button', { name: 'Submit' }), targetFoot);
    act(() => {
      area.dispatchEvent(new Event('scroll'));
    });
    expect(screen.getByText(shown)).toBeTruthy();
  });
});
