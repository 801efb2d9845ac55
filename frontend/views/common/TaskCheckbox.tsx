// The round completion control of a task: ring in the priority's colour, green when done,
// a cross when abandoned.

import { motion, useReducedMotion } from 'framer-motion';
import { useEffect, useRef, useState } from 'react';
import { useI18n } from '../../i18n';
import { priorityPresentation } from './priority';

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
  const reduced = useReducedMotion();
  const previous = useRef(checked);
  const [pop, setPop] = useState(0);
  useEffect(() => {
    if (checked && !previous.current) setPop((n) => n + 1);
    previous.current = checked;
  }, [checked]);
  const px = size === 'sm' ? 18 : 20;
  const ring = abandoned ? priorityPresentation('none').color : checked ? COMPLETED_GREEN : priorityPresentation(priority).color;
  return (
    <motion.button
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
      key={reduced ? 'still' : `pop-${pop}`}
      initial={false}
      animate={!reduced && pop > 0 ? { scale: [0.82, 1.12, 1] } : { scale: 1 }}
      transition={{ duration: reduced ? 0 : 0.22 }}
      whileTap={reduced ? undefined : { scale: 0.88 }}
      className="group relative inline-flex shrink-0 items-center justify-center rounded-full"
      style={{
        width: px,
        height: px,
        border: `1.75px solid ${ring}`,
        background: checked && !abandoned ? COMPLETED_GREEN : 'transparent',
      }}
    >
      {!checked && !abandoned ? (
        <span
          aria-hidden="true"
          className="absolute inset-[3px] rounded-full opacity-0 transition-opacity group-hover:opacity-25"
          style={{ background: ring }}
        />
      ) : null}
      {checked && !abandoned ? (
        <svg aria-hidden="true" viewBox="0 0 16 16" width={px - 6} height={px - 6}>
          <motion.path
            d="M3.5 8.5l3 3 6-7"
            fill="none"
            stroke="#FFFFFF"
            strokeWidth={2}
            strokeLinecap="round"
            strokeLinejoin="round"
            initial={reduced ? false : { pathLength: 0 }}
            animate={{ pathLength: 1 }}
            transition={{ duration: reduced ? 0 : 0.22 }}
          />
        </svg>
      ) : null}
      {abandoned ? (
        <svg aria-hidden="true" viewBox="0 0 16 16" width={px - 8} height={px - 8}>
          <path d="M4 4l8 8M12 4l-8 8" stroke={ring} strokeWidth={1.8} strokeLinecap="round" />
        </svg>
      ) : null}
    </motion.button>
  );
}
