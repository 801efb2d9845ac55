// Managing lists and tags from the sidebar: the editors, the item menus, the delete
// confirmations and reordering by drag and drop. The writes are the workspace's actions.

import { useCallback, useRef, useState, type DragEvent, type MouseEvent as ReactMouseEvent } from 'react';
import { savePreferences } from '../../data/preferencesStore';
import { useI18n } from '../../i18n';
import { ItemMenu } from '../common/ItemMenu';
import { ConfirmSheet } from '../overlays/ConfirmSheet';
import { ListEditorSheet } from '../overlays/ListEditorSheet';
import { TagEditorSheet } from '../overlays/TagEditorSheet';
import type { Workspace } from '../workspace/useWorkspace';
import { clampMenu, moveId, writeLocalTagOrder, type TagItem } from './sidebarModel';
import { bareTagName } from '../../domain/taskRules';

export type DragKind = 'project' | 'tag';

interface DragState {
  kind: DragKind;
  id: string;
  live: string[];
  start: string[];
}

interface MenuState {
  kind: DragKind;
  id: string;
  x: number;
  y: number;
}

export interface SidebarEditingOptions {
  workspace: Workspace;
  userId: string;
  tagItems: readonly TagItem[];
  activeListId: string;
  setActiveListId: (id: string) => void;
  onListCreated: (id: string) => void;
}

const sameOrder = (a: readonly string[], b: readonly string[]): boolean => a.length === b.length && a.every((id, i) => id === b[i]);

export function useSidebarEditing({ workspace, userId, tagItems, activeListId, setActiveListId, onListCreated }: SidebarEditingOptions) {
  const { t } = useI18n();
  const { projects, records, report } = workspace;
  const [listEditor, setListEditor] = useState<{ id: string | null; key: number } | null>(null);
  const [tagEditor, setTagEditor] = useState<{ id: string | null; key: number } | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [confirm, setConfirm] = useState<{ kind: DragKind; id: string } | null>(null);
  const [drag, setDrag] = useState<DragState | null>(null);
  const dragRef = useRef<DragState | null>(null);
  const editorKey = useRef(0);

  const openListEditor = useCallback((id: string | null = null) => setListEditor({ id, key: (editorKey.current += 1) }), []);
  const openTagEditor = useCallback((id: string | null = null) => setTagEditor({ id, key: (editorKey.current += 1) }), []);
  const askDeleteTag = useCallback((id: string) => setConfirm({ kind: 'tag', id }), []);

  const openMenuAt = (kind: DragKind, id: string, x: number, y: number): void =>
    setMenu({ kind, id, ...clampMenu(x, y, window.innerWidth, window.innerHeight) });
  const onContextMenu = (kind: DragKind, id: string) => (event: ReactMouseEvent) => {
    event.preventDefault();
    openMenuAt(kind, id, event.clientX, event.clientY);
  };
  const onManage = (kind: DragKind, id: string) => (event: ReactMouseEvent<HTMLElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    openMenuAt(kind, id, rect.left + 4, rect.bottom + 4);
  };

  // ---- drag and drop: only drags that started on one of our items count ----
  const orderOf = (kind: DragKind): string[] => (kind === 'project' ? projects.map((p) => p.id) : tagItems.map((tag) => tag.id));
  const finish = (): void => {
    const state = dragRef.current;
    dragRef.current = null;
    setDrag(null);
    if (!state || sameOrder(state.live, state.start)) return;
    if (state.kind === 'project') {
      workspace.reorderProjects(state.live).catch(report);
      return;
    }
    writeLocalTagOrder(userId, state.live);
    savePreferences({ tagOrder: state.live }).catch(report);
  };
  const dragHandlers = (kind: DragKind, id: string) => ({
    draggable: true,
    onDragStart: (event: DragEvent) => {
      event.dataTransfer.setData('text/plain', id);
      event.dataTransfer.effectAllowed = 'move';
      const order = orderOf(kind);
      const state = { kind, id, live: order, start: order };
      dragRef.current = state;
      setDrag(state);
    },
    onDragOver: (event: DragEvent) => {
      const state = dragRef.current;
      if (!state || state.kind !== kind) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'move';
      if (id === state.id) return;
      const next = moveId(state.live, state.id, id);
      if (sameOrder(next, state.live)) return;
      const updated = { ...state, live: next };
      dragRef.current = updated;
      setDrag(updated);
    },
    onDrop: (event: DragEvent) => {
      const state = dragRef.current;
      if (!state || state.kind !== kind) return;
      event.preventDefault();
      finish();
    },
    onDragEnd: () => {
      if (dragRef.current) finish();
    },
  });
  const liveOrder = <T extends { id: string }>(kind: DragKind, items: readonly T[]): T[] => {
    if (!drag || drag.kind !== kind) return [...items];
    const byId = new Map(items.map((item) => [item.id, item]));
    return drag.live.flatMap((id) => {
      const item = byId.get(id);
      return item ? [item] : [];
    });
  };
  const isDragged = (kind: DragKind, id: string): boolean => drag?.kind === kind && drag.id === id;

  // ---- dialogs ----
  const editingList = listEditor?.id ? projects.find((p) => p.id === listEditor.id) : undefined;
  const editingTag = tagEditor?.id ? tagItems.find((tag) => tag.id === tagEditor.id) : undefined;
  const confirmList = confirm?.kind === 'project' ? projects.find((p) => p.id === confirm.id) : undefined;
  const confirmTag = confirm?.kind === 'tag' ? tagItems.find((tag) => tag.id === confirm.id) : undefined;
  const menuLabel = menu ? (menu.kind === 'project' ? projects.find((p) => p.id === menu.id)?.name : bareTagName(tagItems.find((tag) => tag.id === menu.id)?.label ?? '')) : '';

  const dialogs = (
    <>
      <ListEditorSheet
        key={`list-${listEditor?.key ?? 0}`}
        open={listEditor !== null && (listEditor.id === null || editingList !== undefined)}
        initial={editingList ? { name: editingList.name, colorHex: editingList.colorHex } : null}
        onClose={() => setListEditor(null)}
        onSave={async (name, color) => {
          if (editingList) {
            await workspace.upsertProject(name, color, editingList.id);
            return;
          }
          onListCreated(await workspace.upsertProject(name, color));
        }}
      />
      <TagEditorSheet
        key={`tag-${tagEditor?.key ?? 0}`}
        open={tagEditor !== null && (tagEditor.id === null || editingTag !== undefined)}
        initial={editingTag ? { name: editingTag.label, color: editingTag.color } : null}
        onClose={() => setTagEditor(null)}
        onSave={async (name, color) => {
          if (!editingTag) {
            await workspace.upsertTag(name, color);
            return;
          }
          await workspace.upsertTag(name, color, editingTag.id);
          if (activeListId === `tag:${editingTag.label}`) setActiveListId(`tag:#${name}`);
        }}
      />
      {menu ? (
        <ItemMenu
          x={menu.x}
          y={menu.y}
          label={menuLabel ?? ''}
          onClose={() => setMenu(null)}
          entries={
            menu.kind === 'project'
              ? [
                  { label: t('app.lists.edit'), onSelect: () => openListEditor(menu.id) },
                  { label: t('app.lists.delete'), danger: true, onSelect: () => setConfirm({ kind: 'project', id: menu.id }) },
                ]
              : [
                  { label: t('app.tags.edit'), onSelect: () => openTagEditor(menu.id) },
                  { label: t('app.tags.delete'), danger: true, onSelect: () => askDeleteTag(menu.id) },
                ]
          }
        />
      ) : null}
      <ConfirmSheet
        open={confirmList !== undefined}
        title={t('app.lists.delete')}
        description={confirmList ? t('app.lists.deleteDescription', { name: confirmList.name, count: records.filter((task) => task.projectId === confirmList.id).length }) : ''}
        onClose={() => setConfirm(null)}
        onConfirm={async () => {
          if (!confirmList) return true;
          try {
            await workspace.deleteProject(confirmList.id);
          } catch (error) {
            report(error);
            return false;
          }
          if (activeListId === confirmList.id) setActiveListId('inbox');
          return true;
        }}
      />
      <ConfirmSheet
        open={confirmTag !== undefined}
        title={t('app.tags.delete')}
        description={
          confirmTag
            ? t('app.tags.deleteDescription', {
                name: bareTagName(confirmTag.label),
                count: records.filter((task) => Array.isArray(task.tagIds) && task.tagIds.includes(confirmTag.id)).length,
              })
            : ''
        }
        onClose={() => setConfirm(null)}
        onConfirm={async () => {
          if (!confirmTag) return true;
          try {
            await workspace.deleteTag(confirmTag.id);
          } catch (error) {
            report(error);
            return false;
          }
          if (activeListId === `tag:${confirmTag.label}`) setActiveListId('today');
          return true;
        }}
      />
    </>
  );

  return { dialogs, openListEditor, openTagEditor, askDeleteTag, onContextMenu, onManage, dragHandlers, liveOrder, isDragged, dragging: drag !== null };
}

export type SidebarEditing = ReturnType<typeof useSidebarEditing>;
