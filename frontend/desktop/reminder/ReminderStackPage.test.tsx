import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useI18nStore } from '../../i18n';
import type { ReminderCardPayload } from '../shellBridge';
import { installFakeShell, removeFakeShell, type FakeShell } from '../testing/fakeShell';
import { ReminderStackPage } from './ReminderStackPage';

const card = (id: string, title = `Task ${id}`): ReminderCardPayload => ({
  id,
  taskId: `task-${id}`,
  title,
  body: 'notes',
  dueAt: '2026-03-10T02:00:00.000Z',
  timing: null,
});

async function settle(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe('reminder page', () => {
  let shell: FakeShell;
  let height = 220;
  beforeEach(() => {
    vi.useFakeTimers();
    useI18nStore.getState().setLanguage('en-US');
    shell = installFakeShell();
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(() => ({ height }) as DOMRect);
  });
  afterEach(() => {
    removeFakeShell();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('draws three cards with the queued line and a +N pill, and reports the height with every card counted', async () => {
    shell.answer('list_desktop_reminder_cards', () => ['a', 'b', 'c', 'd'].map((id) => card(id)));
    height = 624;
    render(<ReminderStackPage />);
    await settle();
    expect(screen.getAllByRole('alertdialog').map((c) => c.getAttribute('aria-label'))).toEqual([
      'Task reminder: Task a',
      'Task reminder: Task b',
      'Task reminder: Task c',
    ]);
    expect(screen.getAllByText('1 more reminder')).toHaveLength(3);
    expect(screen.getByText('+1')).toBeTruthy();
    expect(shell.commands('set_reminder_window_height')).toEqual([{ height: 624, cardCount: 4 }]);
  });

  it('applies events that arrive during the list call on top of it, each card once', async () => {
    let answer: (cards: ReminderCardPayload[]) => void = () => undefined;
    shell.answer('list_desktop_reminder_cards', () => new Promise((resolve) => (answer = resolve)));
    render(<ReminderStackPage />);
    await settle();
    shell.emit('tovimar://reminder-card', card('a', 'A renamed'));
    shell.emit('tovimar://reminder-card', card('b'));
    await act(async () => answer([card('a')]));
    await settle();
    expect(screen.getAllByRole('alertdialog').map((c) => c.getAttribute('aria-label'))).toEqual([
      'Task reminder: A renamed',
      'Task reminder: Task b',
    ]);
    shell.emit('tovimar://reminder-card', card('a', 'A again'));
    shell.emit('tovimar://reminder-card-dismiss', { id: 'b' });
    await settle(1000);
    expect(screen.getAllByRole('alertdialog').map((c) => c.getAttribute('aria-label'))).toEqual(['Task reminder: A again']);
  });

  it('a failed list starts empty and the page still follows the events', async () => {
    shell.answer('list_desktop_reminder_cards', () => Promise.reject(new Error('no')));
    render(<ReminderStackPage />);
    await settle();
    expect(screen.queryAllByRole('alertdialog')).toHaveLength(0);
    shell.emit('tovimar://reminder-card', card('x'));
    await settle();
    expect(screen.getAllByRole('alertdialog')).toHaveLength(1);
  });

  it('sends the actions and keeps the card until the shell dismisses it', async () => {
    shell.answer('list_desktop_reminder_cards', () => [card('a')]);
    render(<ReminderStackPage />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    fireEvent.click(screen.getByRole('button', { name: 'Snooze' }));
    fireEvent.click(screen.getByRole('button', { name: 'Open task' }));
    fireEvent.click(screen.getByRole('button', { name: /Task a/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Close reminder' }));
    await settle();
    expect(shell.commands('reminder_card_action').map((a) => a?.action)).toEqual(['complete', 'snooze', 'open', 'open']);
    expect(shell.commands('reminder_card_action')[0]).toEqual({ cardId: 'a', taskId: 'task-a', action: 'complete' });
    expect(shell.commands('dismiss_desktop_reminder_card')).toEqual([{ id: 'a' }]);
    expect(screen.getAllByRole('alertdialog')).toHaveLength(1);
    shell.emit('tovimar://reminder-card-dismiss', { id: 'a' });
    await settle(1000);
    expect(screen.queryAllByRole('alertdialog')).toHaveLength(0);
  });

  it('closes a card 30 s after it shows, not counting the time the pointer rests on the stack', async () => {
    shell.answer('list_desktop_reminder_cards', () => [card('a')]);
    render(<ReminderStackPage />);
    await settle();
    await settle(10000);
    fireEvent.pointerEnter(screen.getByTestId('reminder-stack'));
    await settle(60000);
    expect(shell.commands('dismiss_desktop_reminder_card')).toHaveLength(0);
    fireEvent.pointerLeave(screen.getByTestId("reminder-stack"));
    await settle(19999);
    expect(shell.commands('dismiss_desktop_reminder_card')).toHaveLength(0);
    await settle(1);
    expect(shell.commands('dismiss_desktop_reminder_card')).toEqual([{ id: 'a' }]);
  });

  it('reports heights one after the other, skipping equal and superseded ones', async () => {
    let release: () => void = () => undefined;
    shell.answer('set_reminder_window_height', () => new Promise<null>((resolve) => (release = () => resolve(null))));
    shell.answer('list_desktop_reminder_cards', () => [card('a')]);
    height = 220;
    render(<ReminderStackPage />);
    await settle();
    expect(shell.commands('set_reminder_window_height')).toEqual([{ height: 220, cardCount: 1 }]);
    // Two more cards arrive while the first report waits: only the newest height goes next.
    height = 404;
    shell.emit('tovimar://reminder-card', card('b'));
    await settle();
    height = 588;
    shell.emit('tovimar://reminder-card', card('c'));
    await settle();
    expect(shell.commands('set_reminder_window_height')).toHaveLength(1);
    await act(async () => release());
    await settle();
    const sent = shell.commands('set_reminder_window_height');
    expect(sent.at(-1)).toEqual({ height: 588, cardCount: 3 });
  });
});
