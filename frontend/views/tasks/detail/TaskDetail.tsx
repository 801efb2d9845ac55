// One task's detail: every control saves at once through the update action (title and
// description when the field is left). Keyed by the task id by its users, so typed text of
// one task never reaches another.

import { useRef, type KeyboardEvent } from 'react';
import { useI18n } from '../../../i18n';
import type { TaskView } from '../../../domain/taskRules';
import { emptyTimingDraft, type TaskTimingDraft } from '../../../domain/taskTiming';
import type { TagItem } from '../../common/tagSuggestions';
import { isComposingKey } from '../../common/useTagSuggestions';
import type { TaskChanges } from '../../workspace/workspaceActions';
import { DateTimePickerDialog } from '../picker/DateTimePicker';
import { AttachmentSection } from './AttachmentSection';
import { CommentForm, CommentList } from './Comments';
import { ListPriorityMenus } from './ListPriorityMenus';
import { SubtaskSection } from './SubtaskSection';
import { TagSection } from './TagSection';
import { TaskDetailHeader } from './TaskDetailHeader';
import { TaskTextFields } from './TaskTextFields';
import { TimingRows } from './TimingRows';
import { useDetailMenus } from './useDetailMenus';
import { useTaskEdits } from './useTaskEdits';

export { moveLabel } from './taskTags';

export interface TaskDetailProps {
  task: TaskView;
  onClose(): void;
  onUpdateTask(id: string, changes: TaskChanges, timing?: TaskTimingDraft, mode?: 'due' | 'block'): Promise<void>;
  onDeleteTask(id: string): Promise<unknown>;
  onUploadAttachments?(taskId: string, files: File[]): Promise<void>;
  onRemoveAttachment?(attachmentId: string): Promise<unknown>;
  onOpenAttachment?(taskId: string, attachmentId: string): Promise<void>;
  onStartFocusWithTask?(taskId: string): void;
  customLists: readonly { id: string; name: string; color: string }[];
  availableTags: readonly TagItem[];
  onUpsertTag(name: string, color: string | null): Promise<string>;
  schedule?: TaskTimingDraft;
  blockSchedule?: TaskTimingDraft | null;
  docked?: boolean;
}

const section = 'border-t border-[var(--border-hairline)] px-4 py-3';

export function TaskDetail(props: TaskDetailProps) {
  const { task, onClose, customLists, availableTags, docked = false } = props;
  const { t } = useI18n();
  const edits = useTaskEdits(task, props.onUpdateTask, availableTags, props.onUpsertTag);
  const menus = useDetailMenus();
  const root = useRef<HTMLDivElement>(null);
  const schedule = props.schedule ?? emptyTimingDraft;
  const block = props.blockSchedule ?? null;

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>): void => {
    if (event.key !== 'Escape' || event.defaultPrevented || isComposingKey(event)) return;
    if (menus.picker) return;
    if (menus.menu) {
      // An open menu takes the key first, wherever the focus is inside the detail.
      event.preventDefault();
      event.stopPropagation();
      menus.closeMenu();
      return;
    }
    if (!docked) return;
    const active = document.activeElement as HTMLElement | null;
    if (active && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA') && root.current?.contains(active)) {
      event.preventDefault();
      active.blur();
      return;
    }
    event.preventDefault();
    onClose();
  };

  return (
    <div ref={root} onKeyDown={onKeyDown} className="flex h-full min-h-0 flex-col bg-[var(--surface)] text-[var(--text-primary)]">
      <TaskDetailHeader task={task} edits={edits} onClose={onClose} onDeleteTask={props.onDeleteTask} onStartFocusWithTask={props.onStartFocusWithTask} />
      <div className="min-h-0 flex-1 overflow-y-auto">
        {edits.error ? (
          <p role="alert" className="mx-4 mb-2 rounded-lg bg-[var(--surface-inset)] px-3 py-2 text-sm text-[var(--priority-high)]">
            {edits.error}
          </p>
        ) : null}
        <TaskTextFields task={task} edits={edits} availableTags={availableTags} />
        <TimingRows task={task} schedule={schedule} block={block} onOpenPicker={menus.openPicker} className={section} />
        <ListPriorityMenus task={task} edits={edits} menus={menus} customLists={customLists} className={`${section} flex flex-wrap gap-2`} />
        <TagSection task={task} edits={edits} menus={menus} availableTags={availableTags} className={section} />
        <SubtaskSection task={task} edits={edits} className={section} />
        <AttachmentSection
          task={task}
          edits={edits}
          onUploadAttachments={props.onUploadAttachments}
          onOpenAttachment={props.onOpenAttachment}
          onRemoveAttachment={props.onRemoveAttachment}
          className={section}
        />
        <CommentList task={task} className={section} />
      </div>
      <CommentForm task={task} edits={edits} />
      <DateTimePickerDialog
        open={menus.picker !== null}
        value={menus.picker === 'block' ? (block ?? emptyTimingDraft) : schedule}
        title={t(menus.picker === 'block' ? 'calendar.block' : 'tasks.dateTimeRange')}
        onChange={(draft) => void edits.save({}, draft, menus.picker ?? 'due')}
        onDismiss={menus.closePicker}
      />
    </div>
  );
}
