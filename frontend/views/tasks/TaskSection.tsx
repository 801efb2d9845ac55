// A foldable section of the tasks page: its header button, an optional action, and the rows
// that fold away (inert while folded).

import { motion, useReducedMotion } from 'framer-motion';
import { ChevronDown } from 'lucide-react';
import type { ReactNode } from 'react';

export function TaskSection({
  title,
  expanded,
  onToggle,
  action,
  children,
}: {
  title: string;
  expanded: boolean;
  onToggle(): void;
  action?: ReactNode;
  children: ReactNode;
}) {
  const reduced = useReducedMotion();
  return (
    <section className="mt-4">
      <div className="flex items-center gap-2 px-2">
        <button
          type="button"
          aria-expanded={expanded}
          onClick={onToggle}
          className="flex items-center gap-1 text-xs font-semibold text-[var(--text-secondary)] hover:text-[var(--text-primary)]"
        >
          <ChevronDown aria-hidden="true" size={14} className={`transition-transform ${expanded ? '' : '-rotate-90'}`} />
          {title}
        </button>
        <span className="flex-1" />
        {action}
      </div>
      <motion.div
        initial={false}
        animate={{ height: expanded ? 'auto' : 0, opacity: expanded ? 1 : 0 }}
        transition={{ duration: reduced ? 0 : 0.2 }}
        className="overflow-hidden"
        inert={!expanded}
      >
        <div className="mt-1 flex flex-col">{children}</div>
      </motion.div>
    </section>
  );
}
