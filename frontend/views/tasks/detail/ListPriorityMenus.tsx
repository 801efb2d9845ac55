// The list and priority buttons, each with its menu of choices.

import { Flag, Folder } from 'lucide-react';
import { useI18n } from '../../../i18n';
import type { PriorityName, TaskView } from '../../../domain/taskRules';
import { priorityPresentation, priorityPresentations } from '../../common/priority';
import { INBOX_COLOR } from '../../workspace/colors';
import { normalizeHex } from '../../../theme/colors';
import { DetailMenu, DetailMenuItem } from './DetailMenu';
import type { DetailMenuState } from './useDetailMenus';
import type { TaskEdits } from './useTaskEdits';

const chip = 'flex items-center gap-1.5 rounded-lg bg-[var(--surface-inset)] px-2.5 py-1.5 text-sm';

export function ListPriorityMenus({
  task,
  edits,
  menus,
  customLists,
  className,
}: {
  task: TaskView;
  edits: TaskEdits;
  menus: DetailMenuState;
  customLists: readonly { id: string; name: string; color: string }[];
  className: string;
}) {
  const { t } = useI18n();
  const { menu, openMenu, closeMenu } = menus;
  const list = task.listId === 'inbox' ? undefined : customLists.find((l) => l.id === task.listId);
  const listColor = list ? normalizeHex(list.color, INBOX_COLOR) : INBOX_COLOR;
  const priority = priorityPresentation(task.priority);
  const choose = (changes: Parameters<TaskEdits['save']>[0]): void => {
    closeMenu();
    void edits.save(changes);
  };
  return (
    <div className={className}>
      <div className="relative">
        <button
          type="button"
          aria-haspopup="menu"
          aria-expanded={menu === 'list'}
          aria-label={`${t('tasks.list')}: ${list?.name ?? t('tasks.inbox')}`}
          onClick={() => openMenu('list')}
          className={chip}
        >
          <Folder aria-hidden="true" size={15} style={{ color: listColor }} />
          {list?.name ?? t('tasks.inbox')}
        </button>
        {menu === 'list' ? (
          <DetailMenu label={t('tasks.list')} onClose={closeMenu}>
            <DetailMenuItem selected={task.listId === 'inbox'} onClick={() => choose({ listId: 'inbox' })}>
              <span aria-hidden="true" className="h-2 w-2 rounded-full" style={{ background: INBOX_COLOR }} />
              {t('tasks.inbox')}
            </DetailMenuItem>
            {customLists.map((entry) => (
              <DetailMenuItem key={entry.id} selected={task.listId === entry.id} onClick={() => choose({ listId: entry.id })}>
                <span aria-hidden="true" className="h-2 w-2 rounded-full" style={{ background: normalizeHex(entry.color, INBOX_COLOR) }} />
                {entry.name}
              </DetailMenuItem>
            ))}
          </DetailMenu>
        ) : null}
      </div>
      <div className="relative">
        <button
          type="button"
          aria-haspopup="menu"
          aria-expanded={menu === 'priority'}
          aria-label={`${t('tasks.priority')}: ${t(priority.labelKey)}`}
          onClick={() => openMenu('priority')}
          className={chip}
          style={{ color: priority.color }}
        >
          <Flag aria-hidden="true" size={15} />
          {t(priority.labelKey)}
        </button>
        {menu === 'priority' ? (
          <DetailMenu label={t('tasks.priority')} onClose={closeMenu}>
            {[...priorityPresentations].reverse().map((entry) => (
              <DetailMenuItem key={entry.value} selected={task.priority === entry.value} onClick={() => choose({ priority: entry.value as PriorityName })}>
                <Flag aria-hidden="true" size={14} style={{ color: entry.color }} />
                {t(entry.labelKey)}
              </DetailMenuItem>
            ))}
          </DetailMenu>
        ) : null}
      </div>
    </div>
  );
}
