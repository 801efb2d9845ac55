// The round completion control of a task: ring in the priority's colour, green when done,
// a cross when abandoned.

import { useState } from 'react';
import { useI18n } from '../../i18n';
import { priorityPresentation } from './priority';
import './taskCheckbox.css';

export const COMPLETED_GREEN = '#2DBE60';

export interface TaskCheckboxProps {
  checked: boolean;
  priority: string;
  onChange(): void;
  size?: 'md' | 'sm';
  label?: string;
  abandoned?: boolean;
}

export function TaskCheckbox({ checked, priority, onChange, size = 'md', label, abandoned = false }: TaskCheckboxProps) {
  const { t } = useI18n();
  // Pops only when it turns checked while shown, not when it is drawn checked.
  const [seen, setSeen] = useState({ checked, pop: false });
  if (seen.checked !== checked) setSeen({ checked, pop: checked });
  const px = size === 'sm' ? 18 : 20;
  const ring = abandoned ? priorityPresentation('none').color : checked ? COMPLETED_GREEN : priorityPresentation(priority).color;
  return (
    <button
      type="button"
      aria-pressed={checked}
      aria-label={label ?? t('tasks.completeTask')}
      onClick={(event) => {
        event.stopPropagation();
        onChange();
      }}
      onKeyDown={(event) => {
        // The row behind selects on Enter and Space; the checkbox keeps its own keys.
        if (event.key === 'Enter' || event.key === ' ') event.stopPropagation();
      }}
      className={`task-checkbox relative inline-flex shrink-0 items-center justify-center rounded-full ${seen.pop ? 'task-checkbox-pop' : ''}`}
      style={{
        width: px,
        height: px,
        border: `1.75px solid ${ring}`,
        background: checked && !abandoned ? COMPLETED_GREEN : 'transparent',
      }}
    >
      {!checked && !abandoned ? (
        <span aria-hidden="true" className="task-checkbox-hover absolute inset-[3px] rounded-full" style={{ background: ring }} />
      ) : null}
      {checked && !abandoned ? (
        <svg aria-hidden="true" viewBox="0 0 16 16" width={px - 6} height={px - 6}>
          <path
            className={seen.pop ? 'task-checkbox-tick' : undefined}
            d="M3.5 8.5l3 3 6-7"
            fill="none"
            stroke="#FFFFFF"
            strokeWidth={2}
            strokeLinecap="round"
            strokeLinejoin="round"
          />
        </svg>
      ) : null}
      {abandoned ? (
        <svg aria-hidden="true" viewBox="0 0 16 16" width={px - 8} height={px - 8}>
          <path d="M4 4l8 8M12 4l-8 8" stroke={ring} strokeWidth={1.8} strokeLinecap="round" />
        </svg>
      ) : null}
    </button>
  );
}
