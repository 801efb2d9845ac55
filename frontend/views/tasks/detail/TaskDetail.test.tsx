import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { translate } from '../../../i18n';
import { localDateKey } from '../../../domain/dayKeys';
import type { TaskView } from '../../../domain/taskRules';
import { moveLabel, TaskDetail, type TaskDetailProps } from './TaskDetail';

function view(extra: Partial<TaskView> = {}): TaskView {
  return {
    id: 't1',
    title: 'Plan trip',
    status: 'todo',
    rrule: null,
    reminderOffsets: [],
    description: '',
    completed: false,
    priority: 'none',
    listId: 'inbox',
    dueDate: '',
    dueLabel: '',
    lunarTag: '',
    tags: ['#Work'],
    subtasks: [{ id: 's1', title: 'Book hotel', completed: false }],
    comments: [],
    attachments: [],
    ...extra,
  };
}

function setup(overrides: Partial<TaskDetailProps> = {}) {
  const props: TaskDetailProps = {
    task: view(),
    onClose: vi.fn(),
    onUpdateTask: vi.fn(() => Promise.resolve()),
    onDeleteTask: vi.fn(() => Promise.resolve()),
    customLists: [{ id: 'L1', name: 'Home', color: '#123456' }],
    availableTags: [
      { id: 'w', label: '#Work', color: '#112233' },
      { id: 'h', label: '#Home', color: null as unknown as string },
    ],
    onUpsertTag: vi.fn(() => Promise.resolve('new')),
    docked: true,
    ...overrides,
  };
  const user = userEvent.setup();
  render(<TaskDetail {...props} />);
  return { props, user };
}

describe('TaskDetail', () => {
  it('saves the title on leaving the field; an empty or unchanged title is discarded and restored', async () => {
    const { user, props } = setup();
    const title = screen.getByRole('textbox', { name: translate('tasks.taskTitle') });
    await user.clear(title);
    await user.tab();
    expect(props.onUpdateTask).not.toHaveBeenCalled();
    expect((title as HTMLTextAreaElement).value).toBe('Plan trip');
    await user.click(title);
    await user.type(title, ' ');
    await user.tab();
    expect(props.onUpdateTask).not.toHaveBeenCalled();
    await user.click(title);
    await user.type(title, ' now');
    await user.tab();
    expect(props.onUpdateTask).toHaveBeenCalledWith('t1', { title: 'Plan trip now' }, undefined, undefined);
  });

  it('a failing save shows the error line and keeps the typed description', async () => {
    const { user } = setup({ onUpdateTask: vi.fn(() => Promise.reject(new Error('x'))) });
    const description = screen.getByRole('textbox', { name: translate('tasks.descriptionPlaceholder') });
    await user.type(description, 'Pack light');
    await user.tab();
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', translate('tasks.saveFailed'));
    expect((description as HTMLTextAreaElement).value).toBe('Pack light');
  });

  it('subtasks are sent as the whole list; the input clears only after success', async () => {
    const { user, props } = setup();
    const input = screen.getByRole('textbox', { name: translate('tasks.addSubtaskPlaceholder') });
    await user.type(input, ' Buy tickets {Enter}');
    const [, changes] = (props.onUpdateTask as ReturnType<typeof vi.fn>).mock.calls[0]!;
    expect(changes.subtasks).toEqual([
      { id: 's1', title: 'Book hotel', completed: false },
      { id: expect.any(String), title: 'Buy tickets', completed: false },
    ]);
    expect((input as HTMLInputElement).value).toBe('');
    await user.click(screen.getByRole('button', { name: translate('tasks.namedSubtask', { title: 'Book hotel' }) }));
    expect((props.onUpdateTask as ReturnType<typeof vi.fn>).mock.calls[1]![1]).toEqual({
      subtasks: [{ id: 's1', title: 'Book hotel', completed: true }],
    });
  });

  it('adding a tag that exists in another case neither creates it nor adds it twice', async () => {
    const { user, props } = setup();
    await user.click(screen.getByRole('button', { name: translate('tasks.addTag') }));
    const input = screen.getByRole('textbox', { name: translate('tasks.newTagEnter') });
    await user.type(input, '#work{Enter}');
    expect(props.onUpsertTag).not.toHaveBeenCalled();
    expect(props.onUpdateTask).toHaveBeenCalledWith('t1', {}, undefined, undefined);
    await user.type(input, 'Travel{Enter}');
    expect(props.onUpsertTag).toHaveBeenCalledWith('Travel', null);
    expect(props.onUpdateTask).toHaveBeenLastCalledWith('t1', { tags: ['#Work', '#Travel'] }, undefined, undefined);
  });

  it('with the tag menu open, Escape closes only the menu; the next Escape closes the detail', async () => {
    const { user, props } = setup();
    await user.click(screen.getByRole('button', { name: translate('tasks.addTag') }));
    expect(screen.getByRole('menu')).toBeTruthy();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(props.onClose).not.toHaveBeenCalled();
    await user.click(screen.getByRole('button', { name: translate('tasks.abandon') }));
    await user.keyboard('{Escape}');
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('comments send the new entry first, followed by the existing ones', async () => {
    const { user, props } = setup({
      task: view({ comments: [{ id: 'c0', content: 'old', author: 'Me', timestamp: '', type: 'note' }] }),
    });
    await user.type(screen.getByRole('textbox', { name: translate('tasks.commentPlaceholder') }), 'looks good{Enter}');
    const [, changes] = (props.onUpdateTask as ReturnType<typeof vi.fn>).mock.calls[0]!;
    expect(changes.comments.map((c: { content: string }) => c.content)).toEqual(['looks good', 'old']);
  });

  it('the date picker opens on today for an undated task; closing it changes nothing; confirming saves in due mode', async () => {
    const { user, props } = setup();
    await user.click(screen.getByRole('button', { name: new RegExp(`^${translate('tasks.date')}:`) }));
    const dialog = screen.getByRole('dialog');
    const today = within(dialog).getAllByRole('button', { pressed: true }).find((b) => /\d/.test(b.textContent ?? ''));
    expect(today?.textContent).toContain(String(new Date().getDate()));
    await user.click(within(dialog).getByRole('button', { name: translate('tasks.close') }));
    expect(props.onUpdateTask).not.toHaveBeenCalled();

    await user.click(screen.getByRole('button', { name: new RegExp(`^${translate('tasks.date')}:`) }));
    await user.click(within(screen.getByRole('dialog')).getByText(translate('calendar.time')));
    // Confirming from the time editor keeps the edited times without pressing "done".
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: translate('tasks.confirmDateTime') }));
    const [, changes, draft, mode] = (props.onUpdateTask as ReturnType<typeof vi.fn>).mock.calls[0]!;
    expect(changes).toEqual({});
    expect(mode).toBe('due');
    expect(draft).toMatchObject({ date: localDateKey(new Date()), startTime: '09:00', endTime: '10:00' });
  });

  it('moveLabel moves a chip to the place of the one it passes over', () => {
    expect(moveLabel(['#a', '#b', '#c'], '#a', '#c')).toEqual(['#b', '#c', '#a']);
    expect(moveLabel(['#a', '#b', '#c'], '#c', '#a')).toEqual(['#c', '#a', '#b']);
    expect(moveLabel(['#a', '#b'], '#a', '#a')).toEqual(['#a', '#b']);
  });
});
