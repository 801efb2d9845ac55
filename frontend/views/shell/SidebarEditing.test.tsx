import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ProjectRecord, TaskRecord } from '../../ground/entities';
import type { Workspace } from '../workspace/useWorkspace';
import { greetingFor } from './greeting';
import { ListsPanel, smartIcons } from './ListsPanel';
import { useSidebarEditing } from './SidebarEditing';
import { TAG_ORDER_PREFIX, type TagItem } from './sidebarModel';

const savePreferences = vi.fn(async (_changes: Record<string, unknown>) => 'preferences:u1');
vi.mock('../../data/preferencesStore', async (original) => ({ ...(await original<object>()), savePreferences: (changes: Record<string, unknown>) => savePreferences(changes) }));

const list = (id: string, name: string, sortOrder: number) => ({ id, name, colorHex: '#5A4FD8', sortOrder, parentId: null }) as ProjectRecord;
const task = (id: string, projectId: string | null, tagIds: string[] = []) => ({ id, projectId, tagIds, status: 'completed' }) as TaskRecord;

function fakeWorkspace(overrides: Partial<Workspace> = {}) {
  return {
    projects: [list('l1', 'Errands', 0), list('l2', 'Work', 1), list('l3', 'Books', 2)],
    records: [task('t1', 'l1', ['g1']), task('t2', 'l1'), task('t3', null, ['g1'])],
    upsertProject: vi.fn(async () => 'new-list'),
    deleteProject: vi.fn(async () => undefined),
    reorderProjects: vi.fn(async () => undefined),
    upsertTag: vi.fn(async () => 'g1'),
    deleteTag: vi.fn(async () => undefined),
    report: vi.fn(),
    ...overrides,
  } as unknown as Workspace;
}

const tags: TagItem[] = [
  { id: 'g1', label: '#home', color: null, count: 1 },
  { id: 'g2', label: '#work', color: '#112233', count: 0 },
];

function Harness({ workspace, initialList = 'today', onCreated = () => undefined }: { workspace: Workspace; initialList?: string; onCreated?: (id: string) => void }) {
  const [activeListId, setActiveListId] = useState(initialList);
  const editing = useSidebarEditing({ workspace, userId: 'u1', tagItems: tags, activeListId, setActiveListId, onListCreated: onCreated });
  return (
    <>
      <output data-testid="active">{activeListId}</output>
      <ListsPanel
        greeting={greetingFor(10, 'Ada')}
        isDark={false}
        onToggleTheme={() => undefined}
        onOpenProfile={() => undefined}
        smartEntries={[{ id: 'today', label: 'Today', icon: smartIcons.today, count: 0 }]}
        lists={workspace.projects.map((p) => ({ id: p.id, name: p.name, color: '#5A4FD8', count: 0 }))}
        tags={tags}
        activeListId={activeListId}
        listsActive
        onSelectList={setActiveListId}
        editing={editing}
        now={new Date(2026, 2, 10, 10)}
        syncLabel="Synced"
      />
      {editing.dialogs}
    </>
  );
}

const names = (group: string) => within(screen.getByRole('region', { name: group })).getAllByRole('listitem').map((li) => li.querySelector('span.truncate')?.textContent);
const item = (group: string, name: string) => within(screen.getByRole('region', { name: group })).getAllByRole('listitem').find((li) => li.textContent?.startsWith(name))!.firstElementChild as HTMLElement;

function drag(from: HTMLElement, over: HTMLElement[], drop: HTMLElement | null) {
  const dataTransfer = { setData: vi.fn(), effectAllowed: '', dropEffect: '' };
  fireEvent.dragStart(from, { dataTransfer });
  for (const target of over) fireEvent.dragOver(target, { dataTransfer });
  if (drop) fireEvent.drop(drop, { dataTransfer });
  fireEvent.dragEnd(from, { dataTransfer });
  return dataTransfer;
}

describe('lists and tags in the sidebar', () => {
  beforeEach(() => {
    localStorage.clear();
    savePreferences.mockClear();
  });

  it('creates a list and selects it', async () => {
    const user = userEvent.setup();
    const workspace = fakeWorkspace();
    const onCreated = vi.fn();
    render(<Harness workspace={workspace} onCreated={onCreated} />);
    await user.click(screen.getByRole('button', { name: 'Add list' }));
    const save = screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    await user.type(screen.getByRole('textbox', { name: 'List name' }), '  Garden  ');
    await user.click(save);
    expect(workspace.upsertProject).toHaveBeenCalledWith('Garden', '#5A4FD8');
    expect(onCreated).toHaveBeenCalledWith('new-list');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'New list' })).toBeNull());
  });

  it('shows the action’s message when saving fails and stays open', async () => {
    const user = userEvent.setup();
    const workspace = fakeWorkspace({ upsertTag: vi.fn(async () => Promise.reject(new Error('A tag with this name already exists.'))) });
    render(<Harness workspace={workspace} />);
    await user.click(screen.getByRole('button', { name: 'Add tag' }));
    await user.type(screen.getByPlaceholderText('Name the tag'), '##work');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect(workspace.upsertTag).toHaveBeenCalledWith('work', '#5A4FD8');
    expect(screen.getByRole('alert').textContent).toBe('A tag with this name already exists.');
    expect(screen.getByRole('dialog', { name: 'New tag' })).toBeTruthy();
  });

  it('renaming the active tag keeps it active under the new label', async () => {
    const user = userEvent.setup();
    const workspace = fakeWorkspace();
    render(<Harness workspace={workspace} initialList="tag:#home" />);
    fireEvent.contextMenu(item('Tags', 'home'), { clientX: 5000, clientY: 5000 });
    const menu = screen.getByRole('menu');
    expect(menu.style.left).toBe(`${window.innerWidth - 148}px`);
    expect(menu.style.top).toBe(`${window.innerHeight - 96}px`);
    await user.click(screen.getByRole('menuitem', { name: 'Edit tag' }));
    const field = screen.getByPlaceholderText('Name the tag') as HTMLInputElement;
    expect(field.value).toBe('home');
    await user.clear(field);
    await user.type(field, 'family');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect(workspace.upsertTag).toHaveBeenCalledWith('family', '#5A4FD8', 'g1');
    expect(screen.getByTestId('active').textContent).toBe('tag:#family');
  });

  it.each([
    ['the active list shows the Inbox', 'My lists', 'Errands', 'Delete list', 'l1', 'Delete the list “Errands”? Its 2 tasks will move to the Inbox.', 'inbox'],
    ['the active tag shows Today', 'Tags', 'home', 'Delete tag', 'tag:#home', 'Delete the tag “home”? It will be removed from 2 tasks.', 'today'],
  ])('deleting %s', async (_name, group, name, action, active, description, after) => {
    const user = userEvent.setup();
    const workspace = fakeWorkspace();
    render(<Harness workspace={workspace} initialList={active} />);
    await user.click(within(screen.getByRole('region', { name: group })).getByRole('button', { name: group === 'Tags' ? `Manage tag ${name}` : `Manage list ${name}` }));
    await user.click(screen.getByRole('menuitem', { name: action }));
    const dialog = screen.getByRole('dialog', { name: action });
    expect(within(dialog).getByText(description)).toBeTruthy();
    expect(document.activeElement?.textContent).toBe('Cancel');
    await user.click(within(dialog).getByRole('button', { name: 'Delete' }));
    expect(screen.getByTestId('active').textContent).toBe(after);
  });

  it('a failed delete goes to the notice and keeps the confirmation', async () => {
    const user = userEvent.setup();
    const failure = new Error('offline');
    const workspace = fakeWorkspace({ deleteProject: vi.fn(async () => Promise.reject(failure)) });
    render(<Harness workspace={workspace} initialList="l1" />);
    fireEvent.contextMenu(item('My lists', 'Errands'));
    await user.click(screen.getByRole('menuitem', { name: 'Delete list' }));
    await user.click(within(screen.getByRole('dialog', { name: 'Delete list' })).getByRole('button', { name: 'Delete' }));
    expect(workspace.report).toHaveBeenCalledWith(failure);
    expect(screen.getByRole('dialog', { name: 'Delete list' })).toBeTruthy();
    expect(screen.getByTestId('active').textContent).toBe('l1');
  });

  it('reorders lists by dragging and commits only a changed order', async () => {
    const workspace = fakeWorkspace();
    render(<Harness workspace={workspace} />);
    const data = drag(item('My lists', 'Books'), [item('My lists', 'Work'), item('My lists', 'Errands')], item('My lists', 'Errands'));
    expect(data.setData).toHaveBeenCalledWith('text/plain', 'l3');
    expect(workspace.reorderProjects).toHaveBeenCalledWith(['l3', 'l1', 'l2']);

    (workspace.reorderProjects as ReturnType<typeof vi.fn>).mockClear();
    // Over Books and back again: the order ends where it started.
    drag(item('My lists', 'Work'), [item('My lists', 'Books'), item('My lists', 'Books')], item('My lists', 'Work'));
    expect(workspace.reorderProjects).not.toHaveBeenCalled();
  });

  it('shows the live order while dragging and ignores drags of the other kind', () => {
    const workspace = fakeWorkspace();
    render(<Harness workspace={workspace} />);
    const dataTransfer = { setData: vi.fn(), effectAllowed: '', dropEffect: '' };
    fireEvent.dragStart(item('My lists', 'Books'), { dataTransfer });
    fireEvent.dragOver(item('My lists', 'Errands'), { dataTransfer });
    expect(names('My lists')).toEqual(['Books', 'Errands', 'Work']);
    fireEvent.dragOver(item('Tags', 'work'), { dataTransfer });
    expect(names('Tags')).toEqual(['home', 'work']);
    fireEvent.dragEnd(item('My lists', 'Books'), { dataTransfer });
    expect(workspace.reorderProjects).toHaveBeenCalledTimes(1);
  });

  it('a tag reorder writes the local copy first, then the synced order', async () => {
    const workspace = fakeWorkspace();
    render(<Harness workspace={workspace} />);
    await act(async () => {
      drag(item('Tags', 'work'), [item('Tags', 'home')], item('Tags', 'home'));
    });
    expect(JSON.parse(localStorage.getItem(`${TAG_ORDER_PREFIX}u1`) ?? 'null')).toEqual(['g2', 'g1']);
    expect(savePreferences).toHaveBeenCalledWith({ tagOrder: ['g2', 'g1'] });
  });
});
