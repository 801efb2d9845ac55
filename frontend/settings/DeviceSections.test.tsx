// @vitest-environment jsdom
// The device sections through the shell's commands (a fake shell answers them).
import { act, configure, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../desktop/testing/fakeShell';
import { setReminderWarning } from '../desktop/reminderWarning';
import { useI18nStore } from '../i18n';
import { LocalSection, RemindersSection } from './DeviceSections';

configure({ asyncUtilTimeout: 5000 });

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  act(() => useI18nStore.getState().setLanguage('en-US'));
});

describe('local section', () => {
  it('starts from the shell, toggles the widget and keeps launch at login unchanged when the shell refuses', async () => {
    shell.answer('get_desktop_widget', () => ({ visible: true, opacity: 0.5 }));
    shell.answer('get_launch_at_login', () => false);
    shell.answer('toggle_desktop_widget', () => false);
    shell.answer('set_launch_at_login', () => {
      throw new Error('autostart folder is read-only');
    });
    const notify = vi.fn();
    render(<LocalSection notify={notify} />);
    const widget = screen.getByRole('switch', { name: 'Desktop widget' }) as HTMLInputElement;
    await waitFor(() => expect(widget.checked).toBe(true));
    expect(screen.getByText('50%')).toBeTruthy();

    const u = userEvent.setup();
    await u.click(widget);
    await waitFor(() => expect(widget.checked).toBe(false));

    const launch = screen.getByRole('switch', { name: /^Launch when signing in/ }) as HTMLInputElement;
    await u.click(launch);
    await waitFor(() => expect(notify).toHaveBeenCalledWith('autostart folder is read-only'));
    expect(launch.checked).toBe(false);
  });
});

describe('reminders section', () => {
  it('shows the card warning while it is set, as text', async () => {
    render(<RemindersSection notify={vi.fn()} />);
    expect(screen.queryByRole('alert')).toBeNull();
    act(() => setReminderWarning('<i>no compositor</i>'));
    expect(screen.getByRole('alert').textContent).toContain('<i>no compositor</i>');
    act(() => setReminderWarning(null));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
