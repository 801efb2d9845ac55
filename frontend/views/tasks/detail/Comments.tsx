// The task's comments, newest first, and the field that adds a note.

import { Send } from 'lucide-react';
import { useState } from 'react';
import { useI18n } from '../../../i18n';
import type { TaskView } from '../../../domain/taskRules';
import { isComposingKey } from '../../common/useTagSuggestions';
import type { TaskEdits } from './useTaskEdits';

const COMMENT_DOT: Readonly<Record<string, string>> = { 'ai-extract': '#5A4FD8', activity: '#2DBE60', note: '#A9ADB6' };

export function CommentList({ task, className }: { task: TaskView; className: string }) {
  const { t } = useI18n();
  return (
    <div className={className}>
      <h3 className="mb-2 text-xs font-semibold text-[var(--text-secondary)]">{t('tasks.commentsCount', { count: task.comments.length })}</h3>
      {task.comments.length === 0 ? <p className="text-xs text-[var(--text-muted)]">{t('tasks.noComments')}</p> : null}
      <ul className="flex flex-col gap-2">
        {task.comments.map((comment) => (
          <li key={comment.id} className="text-sm">
            <div className="flex items-center gap-1.5 text-xs text-[var(--text-muted)]">
              <span aria-hidden="true" className="h-1.5 w-1.5 rounded-full" style={{ background: COMMENT_DOT[comment.type] }} />
              <span>{comment.author}</span>
              <span aria-hidden="true">·</span>
              <span>{comment.timestamp}</span>
            </div>
            <p className="mt-0.5 pl-3 whitespace-pre-wrap text-[var(--text-primary)]">{comment.content}</p>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function CommentForm({ task, edits }: { task: TaskView; edits: TaskEdits }) {
  const { t } = useI18n();
  const [input, setInput] = useState('');
  return (
    <form
      className="flex gap-2 border-t border-[var(--border-hairline)] px-4 py-3"
      onSubmit={(event) => {
        event.preventDefault();
        const text = input.trim();
        if (!text) return;
        const now = new Date();
        const time = `${String(now.getHours()).padStart(2, '0')}:${String(now.getMinutes()).padStart(2, '0')}`;
        const entry = { id: crypto.randomUUID(), content: text, author: t('tasks.me'), timestamp: t('tasks.todayAt', { time }), type: 'note' as const };
        void edits.save({ comments: [entry, ...task.comments] }).then((ok) => {
          if (ok) setInput('');
        });
      }}
    >
      <input
        value={input}
        onChange={(event) => setInput(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && isComposingKey(event)) event.preventDefault();
        }}
        aria-label={t('tasks.commentPlaceholder')}
        placeholder={t('tasks.commentPlaceholder')}
        className="min-w-0 flex-1 rounded-lg bg-[var(--surface-inset)] px-3 py-2 text-sm outline-none"
      />
      <button type="submit" aria-label={t('tasks.sendComment')} disabled={!input.trim()} className="rounded-lg bg-[var(--accent)] px-3 text-[var(--on-accent)] disabled:opacity-40">
        <Send aria-hidden="true" size={16} />
      </button>
    </form>
  );
}
