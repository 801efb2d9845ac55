// The task's tag chips, reordered by dragging (the order is saved on the drop), and the add-tag
// menu: a toggle per tag and a field that creates one.

import { Plus, X } from 'lucide-react';
import { useState } from 'react';
import { useI18n } from '../../../i18n';
import type { TaskView } from '../../../domain/taskRules';
import type { TagItem } from '../../common/tagSuggestions';
import { useReorderAnimation } from '../../common/useReorderAnimation';
import { isComposingKey } from '../../common/useTagSuggestions';
import { TAG_CHIP_FALLBACK, tagColorFallback } from '../../workspace/colors';
import { normalizeHex } from '../../../theme/colors';
import { DetailMenu, DetailMenuItem } from './DetailMenu';
import { moveLabel, sameLabel } from './taskTags';
import type { DetailMenuState } from './useDetailMenus';
import type { TaskEdits } from './useTaskEdits';

const tagDotColor = (tag: TagItem | undefined): string => (tag ? normalizeHex(tagColorFallback(tag.id, tag.color), TAG_CHIP_FALLBACK) : TAG_CHIP_FALLBACK);

function AddTagMenu({
  task,
  edits,
  availableTags,
  newTag,
  setNewTag,
  onClose,
}: {
  task: TaskView;
  edits: TaskEdits;
  availableTags: readonly TagItem[];
  newTag: string;
  setNewTag(text: string): void;
  onClose(): void;
}) {
  const { t } = useI18n();
  return (
    <DetailMenu label={t('tasks.tags')} onClose={onClose}>
      {availableTags.length === 0 ? <p className="px-2 py-1.5 text-xs text-[var(--text-muted)]">{t('tasks.noTagsYet')}</p> : null}
      {availableTags.map((tag) => {
        const has = task.tags.some((label) => sameLabel(label, tag.label));
        return (
          <DetailMenuItem
            key={tag.id}
            selected={has}
            onClick={() => void edits.save({ tags: has ? task.tags.filter((label) => !sameLabel(label, tag.label)) : [...task.tags, tag.label] })}
          >
            <span aria-hidden="true" className="h-2 w-2 rounded-full" style={{ background: tagDotColor(tag) }} />
            {tag.label}
          </DetailMenuItem>
        );
      })}
      <form
        className="mt-1 flex gap-1 border-t border-[var(--border-hairline)] p-1 pt-2"
        onSubmit={(event) => {
          event.preventDefault();
          void edits.addTagLabel(newTag).then((ok) => {
            if (ok) setNewTag('');
          });
        }}
      >
        <input
          value={newTag}
          onChange={(event) => setNewTag(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && isComposingKey(event)) event.preventDefault();
          }}
          aria-label={t('tasks.newTagEnter')}
          placeholder={t('tasks.newTagEnter')}
          className="min-w-0 flex-1 rounded-md bg-[var(--surface-inset)] px-2 py-1 text-sm outline-none"
        />
        <button type="button" onClick={onClose} className="rounded-md px-2 text-xs text-[var(--accent)]">
          {t('tasks.done')}
        </button>
      </form>
    </DetailMenu>
  );
}

export function TagSection({
  task,
  edits,
  menus,
  availableTags,
  className,
}: {
  task: TaskView;
  edits: TaskEdits;
  menus: DetailMenuState;
  availableTags: readonly TagItem[];
  className: string;
}) {
  const { t } = useI18n();
  // The new tag's name stays while the menu closes and opens again.
  const [newTag, setNewTag] = useState('');
  const [dragged, setDragged] = useState<string | null>(null);
  // The order while a chip is dragged; null shows the task's own.
  const [liveOrder, setLiveOrder] = useState<string[] | null>(null);
  const tagOrder = liveOrder ?? task.tags;
  const reorder = useReorderAnimation(tagOrder.join('\n'));
  const tagItemFor = (label: string): TagItem | undefined => availableTags.find((tag) => sameLabel(tag.label, label));

  const finishDrag = (): void => {
    const order = liveOrder;
    setDragged(null);
    setLiveOrder(null);
    if (order && order.join('\n') !== task.tags.join('\n')) void edits.save({ tags: order });
  };

  return (
    <div className={className}>
      <div className="flex flex-wrap items-center gap-1.5" title={t('tasks.reorderTagsHint')}>
        {tagOrder.map((label) => (
          <span
            key={label}
            ref={reorder.ref(label)}
            draggable
            onDragStart={(event) => {
              event.dataTransfer.effectAllowed = 'move';
              setDragged(label);
              setLiveOrder([...task.tags]);
            }}
            onDragOver={(event) => {
              if (!dragged) return;
              event.preventDefault();
              if (dragged !== label && liveOrder) {
                reorder.snapshot();
                setLiveOrder(moveLabel(liveOrder, dragged, label));
              }
            }}
            onDrop={(event) => {
              if (!dragged) return;
              event.preventDefault();
              finishDrag();
            }}
            onDragEnd={() => {
              if (dragged) finishDrag();
            }}
            className={`flex cursor-grab items-center gap-1.5 rounded-full bg-[var(--surface-inset)] px-2.5 py-1 text-xs ${dragged === label ? 'opacity-50' : ''}`}
          >
            <span aria-hidden="true" className="h-2 w-2 rounded-full" style={{ background: tagDotColor(tagItemFor(label)) }} />
            {label}
            <button
              type="button"
              aria-label={t('tasks.removeTag', { name: label })}
              onClick={() => void edits.save({ tags: task.tags.filter((value) => value !== label) })}
              className="rounded-full hover:opacity-70"
            >
              <X aria-hidden="true" size={12} />
            </button>
          </span>
        ))}
        <div className="relative">
          <button
            type="button"
            aria-haspopup="menu"
            aria-expanded={menus.menu === 'tag'}
            onClick={() => menus.openMenu('tag')}
            className="flex items-center gap-1 rounded-full border border-dashed border-[var(--border-strong)] px-2.5 py-1 text-xs text-[var(--text-secondary)]"
          >
            <Plus aria-hidden="true" size={12} />
            {t('tasks.addTag')}
          </button>
          {menus.menu === 'tag' ? <AddTagMenu task={task} edits={edits} availableTags={availableTags} newTag={newTag} setNewTag={setNewTag} onClose={menus.closeMenu} /> : null}
        </div>
      </div>
    </div>
  );
}
