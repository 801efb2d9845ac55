import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppShell } from './AppShell';

// The window's width as the media queries see it.
function setWidth(width: number): void {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: query.includes('<') ? width < 768 : width >= 1280,
    media: query,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  }));
}

describe('AppShell navigation', () => {
  beforeEach(() => {
    // The announcements request: the server has none.
    vi.stubGlobal('fetch', async () => new Response('[]', { status: 200, headers: { 'Content-Type': 'application/json' } }));
    localStorage.clear();
    window.history.replaceState(null, '', '#/');
  });
  afterEach(() => vi.unstubAllGlobals());

  it('shows home for an unknown hash without rewriting it, and navigates by hash', async () => {
    setWidth(1300);
    const user = userEvent.setup();
    window.history.replaceState(null, '', '#/nowhere');
    render(<AppShell />);
    const rail = screen.getByRole('navigation', { name: 'Main navigation' });
    expect(within(rail).getByRole('button', { name: 'Tasks' }).getAttribute('aria-current')).toBe('page');
    expect(window.location.hash).toBe('#/nowhere');
    expect(screen.getByRole('navigation', { name: 'Task lists' })).toBeTruthy();
    await user.click(within(rail).getByRole('button', { name: 'Habits' }));
    expect(window.location.hash).toBe('#/habits');
    expect(within(rail).getByRole('button', { name: 'Habits' }).getAttribute('aria-current')).toBe('page');
    // The page follows the rail in a deferred render.
    await waitFor(() => expect(screen.queryByRole('navigation', { name: 'Task lists' })).toBeNull());
  });

  it('selecting a smart list on the filters page switches to the tasks page', async () => {
    setWidth(1300);
    const user = userEvent.setup();
    window.history.replaceState(null, '', '#/filters');
    render(<AppShell />);
    await user.click(within(screen.getByRole('region', { name: 'Smart lists' })).getByRole('button', { name: /Inbox/ }));
    expect(window.location.hash).toBe('#/tasks');
  });

  it('on a narrow window the "more" page lives in the history: the current tab closes it with one step back', async () => {
    setWidth(500);
    const user = userEvent.setup();
    window.history.replaceState(null, '', '#/calendar');
    render(<AppShell />);
    const tabs = screen.getByRole('navigation', { name: 'Bottom navigation' });
    expect(within(tabs).getAllByRole('button').map((b) => b.textContent)).toEqual(['Tasks', 'Calendar', 'Focus', 'Habits', 'More']);
    const length = window.history.length;
    await user.click(within(tabs).getByRole('button', { name: 'More' }));
    expect(window.history.length).toBe(length + 1);
    expect(within(tabs).getByRole('button', { name: 'More' }).getAttribute('aria-current')).toBe('page');
    expect(screen.getByRole('button', { name: /Statistics/ })).toBeTruthy();
    const back = vi.spyOn(window.history, 'back');
    const hashBefore = window.location.hash;
    await user.click(within(tabs).getByRole('button', { name: 'Calendar' }));
    expect(back).toHaveBeenCalledTimes(1);
    expect(window.location.hash).toBe(hashBefore);
  });

  it('settings on a narrow window is a pushed entry, so Back returns', async () => {
    setWidth(500);
    const user = userEvent.setup();
    window.history.replaceState(null, '', '#/tasks');
    render(<AppShell />);
    await user.click(within(screen.getByRole('navigation', { name: 'Bottom navigation' })).getByRole('button', { name: 'More' }));
    await user.click(screen.getByRole('button', { name: /^Settings/ }));
    expect(window.location.hash).toBe('#/settings');
    expect((window.history.state as Record<string, unknown>).tovimarMobileNavigation).toEqual({ page: 'settings' });
    // The history's back step restores the "more" entry and announces it.
    act(() => {
      window.history.replaceState({ tovimarMobileNavigation: { page: 'more' } }, '', '#/tasks');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    expect(screen.getByRole('button', { name: /Statistics/ })).toBeTruthy();
  });
});
