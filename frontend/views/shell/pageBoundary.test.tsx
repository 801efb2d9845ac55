import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useI18nStore } from '../../i18n';
import { SheetDialog } from '../overlays/SheetDialog';
import { AppShell } from './AppShell';

// A page that fails while drawing, as one unreadable record once made the tasks page fail.
vi.mock('../habits/HabitsPage.tsx', () => ({
  HabitsPage: () => {
    throw new TypeError('e.description.trim is not a function');
  },
}));

function Failing(): never {
  throw new TypeError('cannot read the record');
}

describe('a page or an overlay that fails', () => {
  beforeEach(() => {
    vi.stubGlobal('fetch', async () => new Response('[]', { status: 200, headers: { 'Content-Type': 'application/json' } }));
    vi.stubGlobal('matchMedia', (query: string) => ({
      matches: !query.includes('<'),
      media: query,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
    }));
    localStorage.clear();
    window.history.replaceState(null, '', '#/habits');
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    useI18nStore.getState().setLanguage('en-US');
  });

  it.each([
    ['en-US', 'Habits', 'Something here could not be shown', 'Go to tasks'],
    ['zh-CN', '习惯', '这里的部分内容无法显示', '前往任务'],
  ] as const)('shows its heading, a message and a way on in %s, logs the error, and the rail still works', async (locale, heading, message, onward) => {
    useI18nStore.getState().setLanguage(locale);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const user = userEvent.setup();
    render(<AppShell />);
    expect(await screen.findByRole('heading', { level: 1, name: heading })).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toContain(message);
    expect(screen.getByRole('link', { name: onward }).getAttribute('href')).toBe('#/tasks');
    expect(logged.mock.calls.some((call) => call.some((part) => String(part).includes('e.description.trim')))).toBe(true);
    // The frame is untouched: another page opens from the rail, with its lists panel.
    const rail = screen.getByRole('navigation', { name: locale === 'en-US' ? 'Main navigation' : '主导航' });
    await user.click(within(rail).getAllByRole('button')[0]!);
    expect(window.location.hash).toBe('#/tasks');
    // The page follows the rail in a deferred render.
    await waitFor(() => expect(screen.queryByTestId('page-error')).toBeNull());
    expect(screen.getByRole('navigation', { name: locale === 'en-US' ? 'Task lists' : '任务清单' })).toBeTruthy();
  });

  it('an overlay shows its own heading with a way to close it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const user = userEvent.setup();
    const onDismiss = vi.fn();
    render(
      <SheetDialog open onDismiss={onDismiss} title="Edit habit">
        <Failing />
      </SheetDialog>,
    );
    expect(screen.getByRole('heading', { level: 2, name: 'Edit habit' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Reload' })).toBeTruthy();
    await user.click(within(screen.getByTestId('page-error')).getByRole('button', { name: 'Close' }));
    expect(onDismiss).toHaveBeenCalled();
  });
});
