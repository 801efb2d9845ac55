import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { localDateKey, weekdayName } from '../../domain/dayKeys';
import { defaultHabitSchedule, describeHabitSchedule, type HabitView } from '../../domain/habits';
import { translate } from '../../i18n';
import { HabitEditor } from './HabitEditor';

function setup(habit: HabitView | null = null, onSubmit = vi.fn(async () => 'id')) {
  const onCancel = vi.fn();
  render(<HabitEditor habit={habit} title="t" onSubmit={onSubmit} onCancel={onCancel} />);
  return { onSubmit, onCancel };
}
const button = (key: Parameters<typeof translate>[0]) => screen.getByRole('button', { name: translate(key) });

describe('habit editor', () => {
  it('keeps the on-screen keyboard inset plus 20 px free and fits the height left above it', () => {
    const viewport = Object.assign(new EventTarget(), { height: 400, offsetTop: 0 });
    const innerHeight = window.innerHeight;
    Object.defineProperty(window, 'visualViewport', { configurable: true, value: viewport });
    Object.defineProperty(window, 'innerHeight', { configurable: true, value: 800 });
    try {
      setup();
      const form = document.querySelector('form')!;
      expect([form.style.paddingBottom, form.style.maxHeight]).toEqual(['420px', '376px']);
      viewport.height = 800;
      act(() => {
        viewport.dispatchEvent(new Event('resize'));
      });
      expect([form.style.paddingBottom, form.style.maxHeight]).toEqual(['20px', '']);
    } finally {
      Object.defineProperty(window, 'visualViewport', { configurable: true, value: undefined });
      Object.defineProperty(window, 'innerHeight', { configurable: true, value: innerHeight });
    }
  });

  it('saves a new habit with the defaults', async () => {
    const { onSubmit, onCancel } = setup();
    expect(button('views.habits.create')).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByLabelText(translate('views.habits.name')), { target: { value: '  Read  ' } });
    await act(async () => fireEvent.click(button('views.habits.create')));
    expect(onSubmit).toHaveBeenCalledWith({
      name: 'Read',
      category: '日常习惯',
      color: '#2DBE60',
      targetCount: 1,
      reminderTime: null,
      schedule: { ...defaultHabitSchedule(), startDate: localDateKey(new Date()) },
    });
    expect(onCancel).toHaveBeenCalled();
  });

  it('refuses a by-day schedule without any weekday', async () => {
    const { onSubmit } = setup();
    fireEvent.change(screen.getByLabelText(translate('views.habits.name')), { target: { value: 'Run' } });
    fireEvent.click(screen.getByRole('button', { name: describeHabitSchedule(defaultHabitSchedule(), 1) }));
    for (let day = 1; day <= 7; day += 1) fireEvent.click(screen.getByRole('button', { name: weekdayName(day, 'long') }));
    await act(async () => fireEvent.click(button('views.habits.create')));
    expect(screen.getByRole('alert').textContent).toBe(translate('views.habits.pickWeekday'));
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it('offers 09:00 for a new reminder, clears it to null, and returns to 2 after once a day', async () => {
    const { onSubmit } = setup();
    fireEvent.change(screen.getByLabelText(translate('views.habits.name')), { target: { value: 'Stretch' } });
    fireEvent.click(button('views.habits.addReminder'));
    expect(screen.getByLabelText(translate('views.habits.reminderTime'))).toHaveProperty('value', '09:00');
    fireEvent.click(button('views.habits.clearReminder'));
    fireEvent.click(button('views.habits.multipleDaily'));
    for (let i = 0; i < 3; i += 1) fireEvent.click(screen.getByRole('button', { name: translate('views.habits.increase', { label: translate('views.habits.dailyCount') }) }));
    fireEvent.click(button('views.habits.onceDaily'));
    fireEvent.click(button('views.habits.multipleDaily'));
    await act(async () => fireEvent.click(button('views.habits.create')));
    expect(onSubmit).toHaveBeenCalledWith(expect.objectContaining({ reminderTime: null, targetCount: 2 }));
  });

  it('shows the error of a failed save and can save again', async () => {
    const onSubmit = vi.fn().mockRejectedValueOnce(new Error('')).mockResolvedValueOnce('id');
    setup(null, onSubmit);
    fireEvent.change(screen.getByLabelText(translate('views.habits.name')), { target: { value: 'Walk' } });
    await act(async () => fireEvent.click(button('views.habits.create')));
    expect(screen.getByRole('alert').textContent).toBe(translate('views.habits.saveFailed'));
    await act(async () => fireEvent.click(button('views.habits.create')));
    expect(onSubmit).toHaveBeenCalledTimes(2);
  });
});
