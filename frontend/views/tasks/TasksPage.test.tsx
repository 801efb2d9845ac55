import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../i18n';
import { localDateKey, shiftDayKey } from '../../domain/dayKeys';
import type { TaskView } from '../../domain/taskRules';
import { TasksPage, type TasksPageProps } from './TasksPage';
import { FIRST_ROWS } from './taskListView';

const now = new Date();
const today = localDateKey(now);

function view(id: string, extra: Partial<TaskView> = {}): TaskView {
  return {
    id,
    title: id,
    status: 'todo',
    rrule: null,
    reminderOffsets: [],
    description: '',
    completed: false,
    priority: 'none',
    listId: 'inbox',
    dueDate: today,
    dueLabel: '',
    lunarTag: '',
    tags: [],
    subtasks: [],
    comments: [],
    attachments: [],
    ...extra,
  };
}

function setup(overrides: Partial<TasksPageProps> = {}) {
  const props: TasksPageProps = {
    tasks: [
      view('late one', { dueDate: shiftDayKey(today, -1) }),
      view('late two', { dueDate: shiftDayKey(today, -3) }),
      view('Write report', { tags: ['#Work'] }),
      view('Done already', { completed: true, status: 'completed' }),
      view('Given up', { status: 'abandoned', tags: ['#Work'] }),
    ],
    activeList: 'today',
    selectedTaskId: null,
    onSelectTask: vi.fn(),
    onToggleTask: vi.fn(() => Promise.resolve()),
    onAddTask: vi.fn(() => Promise.resolve('new')),
    onRescheduleTask: vi.fn(() => Promise.resolve({ count: 2, undo: vi.fn(() => Promise.resolve()) })),
    customLists: [],
    customFilters: [],
    tagColors: {},
    isMobile: false,
    tagItems: [{ id: 'w', label: '#Work', color: '#112233' }],
    now,
    ...overrides,
  };
  const user = userEvent.setup();
  const result = render(<TasksPage {...props} />);
  return { props, user, ...result };
}

describe('TasksPage', () => {
  beforeEach(() => {
    window.localStorage.clear();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('Today shows overdue, open and done sections; the done header joins completed and abandoned counts', () => {
    setup();
    expect(screen.getByRole('button', { name: translate('tasks.overdueCount', { count: 2 }) })).toBeTruthy();
    expect(screen.getByRole('button', { name: translate('tasks.completeNamed', { title: 'Write report' }) })).toBeTruthy();
    const doneHeader = `${translate('tasks.completedCount', { count: 1 })} · ${translate('tasks.abandonedCount', { count: 1 })}`;
    expect(screen.getByRole('button', { name: doneHeader })).toBeTruthy();
    expect(screen.getByRole('button', { name: translate('tasks.restoreNamed', { title: 'Given up' }) })).toBeTruthy();
  });

  it('completing shows an undo toast; undo reopens; a second click while the first runs is ignored', async () => {
    let finish: () => void = () => undefined;
    const onToggleTask = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { user } = setup({ onToggleTask });
    const box = screen.getByRole('button', { name: translate('tasks.completeNamed', { title: 'Write report' }) });
    await user.click(box);
    await user.click(box);
    expect(onToggleTask).toHaveBeenCalledTimes(1);
    expect(onToggleTask).toHaveBeenCalledWith('Write report', true);
    await act(async () => finish());
    const label = translate('tasks.completionNotice', { count: 1 });
    await user.click(await screen.findByRole('button', { name: translate('tasks.undoNotice', { label }) }));
    expect(onToggleTask).toHaveBeenLastCalledWith('Write report', false);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('restoring an abandoned task asks for not completed', async () => {
    const { user, props } = setup();
    await user.click(screen.getByRole('button', { name: translate('tasks.restoreNamed', { title: 'Given up' }) }));
    expect(props.onToggleTask).toHaveBeenCalledWith('Given up', false);
  });

  it('rollover moves the overdue tasks in order, shows the toast, and names a partial move', async () => {
    const undo = vi.fn(() => Promise.resolve());
    const onRescheduleTask = vi.fn(() => Promise.resolve({ count: 1, undo }));
    const { user } = setup({ onRescheduleTask });
    await user.click(screen.getByRole('button', { name: translate('tasks.rollover') }));
    expect(onRescheduleTask).toHaveBeenCalledWith(['late one', 'late two']);
    expect(await screen.findByText(translate('tasks.partialRollover'))).toBeTruthy();
    const label = translate('tasks.rolloverNotice', { count: 1 });
    await user.click(screen.getByRole('button', { name: translate('tasks.undoNotice', { label }) }));
    expect(undo).toHaveBeenCalledTimes(1);
  });

  it('an undo after the deadline does nothing and the toast goes away', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const undo = vi.fn(() => Promise.resolve());
    setup({ onRescheduleTask: vi.fn(() => Promise.resolve({ count: 2, undo })) });
    await act(async () => screen.getByRole('button', { name: translate('tasks.rollover') }).click());
    expect(screen.getByRole('status')).toBeTruthy();
    await act(async () => {
      vi.advanceTimersByTime(5001);
    });
    expect(screen.queryByRole('status')).toBeNull();
    expect(undo).not.toHaveBeenCalled();
  });

  it.each([
    ['on Today keeps the default reminders', 'today', [0, 5]],
    ['on the Inbox has none', 'inbox', []],
  ])('quick add of "tomorrow 8:05 standup" %s', async (_, activeList, reminders) => {
    const { user, props } = setup({ activeList });
    const input = screen.getByRole('textbox', { name: new RegExp(translate('tasks.addToList', { title: '.*' }).slice(0, 6)) });
    await user.type(input, 'tomorrow 8:05 standup');
    expect(screen.getByText(/tomorrow|明天/i, { selector: 'span' })).toBeTruthy();
    await user.keyboard('{Enter}');
    expect(props.onAddTask).toHaveBeenCalledTimes(1);
    const [draft, timing] = (props.onAddTask as ReturnType<typeof vi.fn>).mock.calls[0]!;
    expect(draft).toMatchObject({ title: 'standup', dueDate: shiftDayKey(today, 1), listId: 'inbox', priority: 'none' });
    expect(timing).toMatchObject({ date: shiftDayKey(today, 1), startTime: '08:05', reminderOffsets: reminders });
    expect((input as HTMLInputElement).value).toBe('');
  });

  it('Enter while an input method composes does not add', async () => {
    const { props } = setup();
    const input = screen.getByRole('textbox', { name: new RegExp(translate('tasks.addToList', { title: '.*' }).slice(0, 6)) });
    await userEvent.type(input, '开会');
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, bubbles: true, cancelable: true }));
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true }));
    expect(props.onAddTask).not.toHaveBeenCalled();
  });

  it('a tag page adds its tag, merged without case duplicates, and a failed add keeps the text', async () => {
    const onAddTask = vi.fn(() => Promise.reject(new Error('no')));
    const { user } = setup({ activeList: 'tag:#Work', activeTagLabel: '#Work', onAddTask });
    const input = screen.getByRole('textbox', { name: new RegExp(translate('tasks.addToList', { title: '.*' }).slice(0, 6)) });
    await user.type(input, 'plan #wor');
    await user.keyboard('{Enter}'); // chooses the suggestion "#Work"; the blank stays for the next word
    expect((input as HTMLInputElement).value).toBe('plan ');
    await user.keyboard('{Enter}');
    expect(onAddTask).toHaveBeenCalledWith(expect.objectContaining({ title: 'plan', tags: ['Work'] }), expect.anything());
    expect(screen.getByRole('alert').textContent).toBe(translate('tasks.addFailed'));
    expect((input as HTMLInputElement).value).toBe('plan ');
  });

  it('takes every quick-add request of the shell, also after the shell has set its counter back', () => {
    const onQuickAddHandled = vi.fn();
    const { props, rerender } = setup({ isMobile: true, onQuickAddHandled });
    for (let round = 0; round < 2; round += 1) {
      rerender(<TasksPage {...props} quickAddRequest={{ request: 1 }} />);
      expect(onQuickAddHandled).toHaveBeenCalledTimes(round + 1);
      expect(screen.getByRole('dialog', { name: translate('tasks.newTask') })).toBeTruthy();
      rerender(<TasksPage {...props} quickAddRequest={{ request: 0 }} />);
    }
  });

  it('the date button shows the date read from the title, as the chip does', async () => {
    const { user } = setup({ activeList: 'inbox' });
    const input = screen.getByRole('textbox', { name: new RegExp(translate('tasks.addToList', { title: '.*' }).slice(0, 6)) });
    expect(screen.getByRole('button', { name: translate('tasks.date') })).toBeTruthy();
    await user.type(input, 'call mum tomorrow');
    expect(screen.getByText(translate('tasks.detectedSchedule', { label: translate('calendar.tomorrow') }))).toBeTruthy();
    // The undated label gives way to the detected day's summary.
    expect(screen.queryByRole('button', { name: translate('tasks.date') })).toBeNull();
  });

  it('search matches tag labels and highlights title matches as text', async () => {
    const { user } = setup({ activeList: 'inbox', tasks: [view('<b>Report</b>', { tags: ['#Work'] }), view('other')] });
    await user.type(screen.getByRole('searchbox'), 'report');
    const mark = screen.getByText('Report', { selector: 'mark' });
    expect(mark.parentElement!.textContent).toBe('<b>Report</b>');
    expect(screen.queryByText('other')).toBeNull();
    await user.clear(screen.getByRole('searchbox'));
    await user.type(screen.getByRole('searchbox'), '#work');
    expect(screen.queryByText('other')).toBeNull();
    expect(screen.getAllByText(/Report/).length).toBeGreaterThan(0);
  });
});

describe('TasksPage with a long list', () => {
  it('draws the first rows at once and the rest in the following frames, starting over on another list', async () => {
    const many = Array.from({ length: 300 }, (_, i) =>
      view(`task ${i}`, { listId: i % 2 ? 'work' : 'inbox', completed: i % 3 === 0, status: i % 3 === 0 ? 'completed' : 'todo' }),
    );
    const { props, container, rerender } = setup({ tasks: many, customLists: [{ id: 'work', name: 'Work', color: '#112233', description: '' }] });
    const drawn = (): number => container.querySelectorAll('[data-task-id]').length;
    expect(drawn()).toBe(FIRST_ROWS);
    await waitFor(() => expect(drawn()).toBe(300));

    rerender(<TasksPage {...props} activeList="work" />);
    expect(drawn()).toBe(FIRST_ROWS);
    await waitFor(() => expect(drawn()).toBe(150));
    // The headers count every row, drawn or not.
    expect(screen.getByRole('button', { name: translate('tasks.completedCount', { count: 50 }) })).toBeTruthy();
  });
});

describe('TasksPage windowed by scroll position', () => {
  // A laid-out page: the scroll container is 500 px high and scrolled by `scrollTop`, rows are
  // 50 px high, and each run of rows starts at the top of the scrolled content.
  let scrollTop = 0;
  beforeEach(() => {
    scrollTop = 0;
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('overflow-y-auto') ? 500 : 0;
    });
    vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
      const top = this.hasAttribute('data-row-list') ? -scrollTop : 0;
      const height = this.hasAttribute('data-task-id') ? 50 : 0;
      return { top, bottom: top + height, height, left: 0, right: 0, width: 0, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
    });
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  const open = Array.from({ length: 300 }, (_, i) => view(`task ${i}`, { listId: 'work' }));
  const mounted = (container: HTMLElement): string[] => [...container.querySelectorAll('[data-task-id]')].map((row) => row.getAttribute('data-task-id') ?? '');
  const gaps = (container: HTMLElement): string[] => [...container.querySelectorAll<HTMLElement>('[data-row-gap]')].map((gap) => gap.style.height);
  // Viewport 500 px and 600 px either side: 1,700 px of rows, 34 rows of 50 px.
  const range = (from: number, to: number): string[] => Array.from({ length: to - from }, (_, i) => `task ${from + i}`);

  it('mounts the rows in and near the viewport, with spacers for the rest, and follows the scroll', async () => {
    const { container } = setup({ tasks: open, activeList: 'work', customLists: [{ id: 'work', name: 'Work', color: '#112233', description: '' }] });
    await waitFor(() => expect(mounted(container)).toEqual(range(0, 22)));
    expect(gaps(container)).toEqual([`${278 * 50}px`]);

    const scroller = container.querySelector('.overflow-y-auto') as HTMLElement;
    scrollTop = 5000;
    act(() => {
      scroller.dispatchEvent(new Event('scroll'));
    });
    await waitFor(() => expect(mounted(container)).toEqual(range(88, 122)));
    expect(gaps(container)).toEqual([`${88 * 50}px`, `${178 * 50}px`]);
  });

  it('keeps the selected and the focused row mounted when they are scrolled away', async () => {
    const { container, rerender, props } = setup({
      tasks: open,
      activeList: 'work',
      selectedTaskId: 'task 3',
      customLists: [{ id: 'work', name: 'Work', color: '#112233', description: '' }],
    });
    await waitFor(() => expect(mounted(container)).toHaveLength(22));
    const row = container.querySelector('[data-task-id="task 5"]') as HTMLElement;
    act(() => row.focus());
    const scroller = container.querySelector('.overflow-y-auto') as HTMLElement;
    scrollTop = 10_000;
    act(() => {
      scroller.dispatchEvent(new Event('scroll'));
    });
    await waitFor(() => expect(mounted(container)).toEqual(['task 3', 'task 5', ...range(188, 222)]));
    expect(document.activeElement).toBe(row);
    expect(gaps(container)).toEqual([`${3 * 50}px`, '50px', `${182 * 50}px`, `${78 * 50}px`]);

    // Focus elsewhere lets the row go; the selection still holds its own.
    act(() => row.blur());
    rerender(<TasksPage {...props} selectedTaskId={null} />);
    await waitFor(() => expect(mounted(container)).toEqual(range(188, 222)));
  });
});

describe('TaskFilterPanel on the Filters page', () => {
  it('status completed with a tag shows only completed tasks with that tag; the summary starts with the status', async () => {
    const { user } = setup({
      activeList: 'filter',
      tasks: [
        view('done work', { completed: true, status: 'completed', tags: ['#Work'] }),
        view('done other', { completed: true, status: 'completed' }),
        view('open work', { tags: ['#Work'] }),
      ],
    });
    await user.click(screen.getByRole('button', { name: translate('tasks.expandFilters') }));
    await user.click(within(screen.getByRole('group', { name: translate('tasks.status') })).getByRole('button', { name: translate('tasks.completed') }));
    await user.click(within(screen.getByRole('group', { name: translate('tasks.tags') })).getByRole('button', { name: '#Work' }));
    expect(screen.getByRole('button', { name: translate('tasks.undoNamedCompletion', { title: 'done work' }) })).toBeTruthy();
    expect(screen.queryByText('done other')).toBeNull();
    expect(screen.queryByText('open work')).toBeNull();
    const header = screen.getByRole('button', { name: translate('tasks.collapseFilters') });
    expect(header.textContent!.startsWith(translate('tasks.completed'))).toBe(true);
    expect(header.textContent).toContain(translate('tasks.filterMatchCount', { count: 1 }));
    await user.click(screen.getByRole('button', { name: translate('tasks.resetFilters') }));
    expect(screen.getByRole('button', { name: translate('tasks.completeNamed', { title: 'open work' }) })).toBeTruthy();
  });
});
