import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../../i18n';
import { DateTimePicker } from './DateTimePicker';
import { TIME_PICKER_MODE_KEY } from './pickerRules';

const draft = { date: '2026-06-10', startTime: '', endTime: '', reminderOffsets: [5, 15], rrule: null };

describe('DateTimePicker', () => {
  beforeEach(() => window.localStorage.clear());

  it('reminder chips: two reminders are counted; removing both disables and clears the persistent flag', async () => {
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(<DateTimePicker value={draft} onChange={onChange} onDismiss={() => undefined} />);
    const row = screen.getByRole('button', { name: new RegExp(translate('tasks.reminderCount', { count: 2 })) });
    await user.click(row);
    const persistent = screen.getByRole('button', { name: translate('tasks.persistentReminder') });
    await user.click(persistent);
    await user.click(screen.getByRole('button', { name: translate('tasks.reminder5Minutes') }));
    await user.click(screen.getByRole('button', { name: translate('tasks.reminder15Minutes') }));
    expect((persistent as HTMLButtonElement).disabled).toBe(true);
    expect(persistent.getAttribute('aria-pressed')).toBe('false');
    await user.click(screen.getByRole('button', { name: translate('tasks.confirmDateTime') }));
    expect(onChange).toHaveBeenCalledWith(expect.objectContaining({ reminderOffsets: [] }));
  });

  it('a day after the end date drops it; a repeat choice is marked by exact equality', async () => {
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(
      <DateTimePicker
        value={{ ...draft, endDate: '2026-06-12', rrule: { freq: 'weekly', interval: 1, byday: ['MO'] } }}
        onChange={onChange}
        onDismiss={() => undefined}
      />,
    );
    await user.click(screen.getByRole('button', { name: new RegExp(translate('repeat.label')) }));
    expect(screen.getByRole('button', { name: translate('repeat.weekly') }).getAttribute('aria-pressed')).toBe('false');
    const grid = screen.getByRole('grid');
    await user.click(within(grid).getAllByRole('button').find((b) => b.textContent?.startsWith('13'))!);
    await user.click(screen.getByRole('button', { name: translate('tasks.confirmDateTime') }));
    const confirmed = onChange.mock.calls[0]![0];
    expect(confirmed.date).toBe('2026-06-13');
    expect(confirmed.endDate).toBeUndefined();
  });

  it('the wheel or dial chosen once is used the next time the time editor opens', async () => {
    const user = userEvent.setup();
    const first = render(<DateTimePicker value={draft} onChange={() => undefined} onDismiss={() => undefined} />);
    await user.click(screen.getByText(translate('calendar.time')));
    expect(screen.getByRole('slider', { name: translate('tasks.hourDial') })).toBeTruthy();
    await user.click(screen.getByRole('button', { name: translate('tasks.useWheel') }));
    expect(window.localStorage.getItem(TIME_PICKER_MODE_KEY)).toBe('wheel');
    first.unmount();
    render(<DateTimePicker value={draft} onChange={() => undefined} onDismiss={() => undefined} />);
    await user.click(screen.getByText(translate('calendar.time')));
    expect(screen.getByRole('listbox', { name: translate('tasks.hour') })).toBeTruthy();
  });

  it('dial keys wrap within the unit without touching the other', async () => {
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(<DateTimePicker value={{ ...draft, startTime: '23:59', endTime: '23:59' }} onChange={onChange} onDismiss={() => undefined} />);
    await user.click(screen.getByText(translate('calendar.time')));
    const dial = screen.getByRole('slider', { name: translate('tasks.hourDial') });
    dial.focus();
    await user.keyboard('{ArrowUp}');
    expect(dial.getAttribute('aria-valuenow')).toBe('0');
    await user.click(screen.getByRole('button', { name: translate('tasks.chooseMinute') }));
    const minutes = screen.getByRole('slider', { name: translate('tasks.minuteDial') });
    minutes.focus();
    await user.keyboard('{ArrowRight}');
    expect(minutes.getAttribute('aria-valuenow')).toBe('0');
    await user.click(screen.getByRole('button', { name: translate('tasks.confirmDateTime') }));
    // 23:59 → the hour wraps to 00:59, then the minute wraps to 00:00 keeping the hour; the later end stays.
    expect(onChange.mock.calls[0]![0]).toMatchObject({ startTime: '00:00', endTime: '23:59' });
  });
});
