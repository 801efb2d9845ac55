// @vitest-environment jsdom
// The return pill: a press returns to the timer, a drag moves the pill and snaps it to a side.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { FocusSessionRecord } from '../../ground/entities';
import { useI18nStore } from '../../i18n';
import { FocusReturnPill } from './FocusReturnPill';

// jsdom lays nothing out: the pill's layer is 1000 × 600 and the pill 100 × 40, so the pill
// moves within 0–900 across and 0–560 down.
const sizes: [string, PropertyDescriptor | undefined][] = [];
beforeAll(() => {
  useI18nStore.getState().setLanguage('en-US');
  const define = (name: 'clientWidth' | 'clientHeight' | 'offsetWidth' | 'offsetHeight', value: (el: HTMLElement) => number) => {
    sizes.push([name, Object.getOwnPropertyDescriptor(HTMLElement.prototype, name)]);
    Object.defineProperty(HTMLElement.prototype, name, { configurable: true, get: function (this: HTMLElement) { return value(this); } });
  };
  const isPill = (el: HTMLElement) => el.dataset.testid === 'focus-return-pill';
  define('clientWidth', (el) => (isPill(el) ? 100 : 1000));
  define('clientHeight', (el) => (isPill(el) ? 40 : 600));
  define('offsetWidth', (el) => (isPill(el) ? 100 : 1000));
  define('offsetHeight', (el) => (isPill(el) ? 40 : 600));
});
afterAll(() => {
  for (const [name, descriptor] of sizes) {
    if (descriptor) Object.defineProperty(HTMLElement.prototype, name, descriptor);
    else delete (HTMLElement.prototype as unknown as Record<string, unknown>)[name];
  }
});

const session: FocusSessionRecord = {
  id: 's1',
  userId: 'u1',
  version: 1,
  createdAt: '2026-12-26T09:00:00.000Z',
  updatedAt: '2026-12-26T09:00:00.000Z',
  deletedAt: null,
  taskId: null,
  mode: 'pomodoro',
  status: 'paused',
  plannedMinutes: 25,
  actualSeconds: 300,
  note: null,
  startedAt: '2026-12-26T09:00:00.000Z',
  endedAt: null,
};

function place(pill: HTMLElement): { left: string; top: string } {
  return { left: pill.style.left, top: pill.style.top };
}

function drag(pill: HTMLElement, from: [number, number], to: [number, number]) {
  fireEvent.pointerDown(pill, { button: 0, pointerId: 1, clientX: from[0], clientY: from[1] });
  fireEvent.pointerMove(pill, { pointerId: 1, clientX: to[0], clientY: to[1] });
  fireEvent.pointerUp(pill, { pointerId: 1, clientX: to[0], clientY: to[1] });
  fireEvent.click(pill);
}

describe('focus return pill', () => {
  it('starts at the bottom right and shows the session time', async () => {
    render(<FocusReturnPill session={session} onReturn={() => undefined} />);
    const pill = screen.getByRole('button', { name: 'Back to the focus timer' });
    await waitFor(() => expect(place(pill)).toEqual({ left: '900px', top: '560px' }));
    expect(pill.textContent).toContain('20:00');
  });

  it.each([
    ['a press without movement', [950, 580], [950, 580]],
    ['a press that moves less than 6 px', [950, 580], [953, 584]],
  ] as const)('returns to the timer on %s and stays in place', async (_name, from, to) => {
    const onReturn = vi.fn();
    render(<FocusReturnPill session={session} onReturn={onReturn} />);
    const pill = screen.getByRole('button', { name: 'Back to the focus timer' });
    drag(pill, [...from], [...to]);
    expect(onReturn).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(place(pill)).toEqual({ left: '900px', top: '560px' }));
  });

  it.each([
    ['past the middle: the left side', [-600, -300], { left: '0px', top: '260px' }],
    ['short of the middle: back to the right side', [-300, -100], { left: '900px', top: '460px' }],
    ['beyond the layer: held inside it', [-5000, -5000], { left: '0px', top: '0px' }],
  ] as const)('a drag %s, and the click ending it is not a press', async (_name, [dx, dy], at) => {
    const onReturn = vi.fn();
    render(<FocusReturnPill session={session} onReturn={onReturn} />);
    const pill = screen.getByRole('button', { name: 'Back to the focus timer' });
    drag(pill, [950, 580], [950 + dx, 580 + dy]);
    await waitFor(() => expect(place(pill)).toEqual(at));
    expect(onReturn).not.toHaveBeenCalled();
    fireEvent.click(pill);
    expect(onReturn).toHaveBeenCalledTimes(1);
  });
});
