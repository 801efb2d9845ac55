// The pieces the administration cards share: the list loader, busy rows, row footers and buttons.

import { useCallback, useEffect, useRef, useState, type Dispatch, type ReactNode, type SetStateAction } from 'react';
import { api } from '../data/apiClient';
import { describeError } from '../data/errorTexts';
import { useI18n, type MessageKey } from '../i18n';
import {
  type BadgeTone,
  } from './adminRules';
import { ConfirmPanel } from './settingsControls';
import type { LoadStatus } from './useSettingsData';

export const ADMIN_BASE = '/api/v1/admin';
export const COPIED_MS = 2000;

export const primaryButton = 'rounded-lg bg-(--accent) px-3 py-1.5 text-sm text-(--on-accent) disabled:opacity-60';
export const quietButton = 'rounded-lg border border-(--border-strong) px-2.5 py-1 text-xs text-(--text-secondary) hover:bg-(--surface-hover) disabled:opacity-50';
export const iconButton = 'rounded-lg p-1.5 text-(--text-secondary) hover:bg-(--surface-hover) hover:text-(--priority-high) disabled:opacity-40 disabled:hover:bg-transparent disabled:hover:text-(--text-secondary)';
export const field = 'w-full rounded-lg dark:[color-scheme:dark] border border-(--border-strong) bg-(--surface) px-3 py-2 text-sm text-(--text-primary) user-invalid:border-(--priority-high)';
export const fieldLabel = 'flex flex-col gap-1 text-sm text-(--text-secondary)';
export const rowBox = 'rounded-lg border border-(--border-hairline) p-3';
export const alertText = 'mt-1 text-sm text-(--priority-high)';

export const badgeClasses: Record<BadgeTone, string> = {
  ok: 'bg-(--sage-soft) text-(--sage)',
  warn: 'bg-(--priority-medium)/15 text-(--priority-medium)',
  danger: 'bg-(--priority-high)/15 text-(--priority-high)',
  muted: 'border border-(--border-hairline) text-(--text-muted)',
  accent: 'bg-(--accent-soft) text-(--accent-strong)',
};

export function Badge({ tone, children }: { tone: BadgeTone; children: ReactNode }) {
  return <span className={`rounded px-1.5 py-0.5 text-xs font-medium ${badgeClasses[tone]}`}>{children}</span>;
}

export interface AdminList<T> {
  items: T[];
  status: LoadStatus;
  error: string;
  setItems: Dispatch<SetStateAction<T[]>>;
  retry: () => void;
}

/** One administration list below /api/v1/admin: loaded when the card opens and on retry, the earlier request aborted. */
export function useAdminList<T>(path: string): AdminList<T> {
  const [items, setItems] = useState<T[]>([]);
  const [status, setStatus] = useState<LoadStatus>('loading');
  const [error, setError] = useState('');
  const controller = useRef<AbortController | null>(null);
  // The first load starts in the "loading" state; a retry sets it again before asking.
  const fetchList = useCallback(() => {
    controller.current?.abort();
    const current = new AbortController();
    controller.current = current;
    api
      .request<unknown>(`${ADMIN_BASE}${path}`, { signal: current.signal })
      .then((answer) => {
        if (current.signal.aborted) return;
        setItems(Array.isArray(answer) ? (answer as T[]) : []);
        setError('');
        setStatus('ready');
      })
      .catch((failure: unknown) => {
        if (current.signal.aborted) return;
        setError(describeError(failure));
        setStatus('error');
      });
  }, [path]);
  const retry = useCallback(() => {
    setStatus('loading');
    fetchList();
  }, [fetchList]);
  useEffect(() => {
    fetchList();
    return () => controller.current?.abort();
  }, [fetchList]);
  return { items, status, error, setItems, retry };
}

/** The ids of the rows whose action is running. */
export function useBusyRows(): { busy: (id: string) => boolean; run: (id: string, work: () => Promise<void>) => Promise<void> } {
  const [ids, setIds] = useState<ReadonlySet<string>>(new Set());
  const busy = useCallback((id: string) => ids.has(id), [ids]);
  const run = useCallback(async (id: string, work: () => Promise<void>) => {
    setIds((set) => new Set(set).add(id));
    try {
      await work();
    } finally {
      setIds((set) => {
        const next = new Set(set);
        next.delete(id);
        return next;
      });
    }
  }, []);
  return { busy, run };
}

export type RowError = { id: string; text: string } | null;

/** Drops the error shown under a row once an action on that row succeeds. */
export const clearedFor = (id: string) => (error: RowError) => (error?.id === id ? null : error);

/** The list's loading, error and empty states; the rows once it is ready and not empty. */
/** A form's submit button with a spinner while its request runs. */
export function SubmitButton(props: { busy: boolean; disabled?: boolean; label: string }) {
  return (
    <button
      type="submit"
      disabled={props.busy || props.disabled === true}
      aria-busy={props.busy}
      className={`${primaryButton} flex items-center gap-2 justify-self-start sm:col-span-2`}
    >
      {props.busy ? <span aria-hidden="true" className="size-3.5 animate-spin rounded-full border-2 border-current border-t-transparent" /> : null}
      {props.label}
    </button>
  );
}

/** A row's destructive icon button, which opens the row's confirm panel. */
export function AskButton(props: { label: string; title: string; disabled: boolean; onAsk: () => void; children: ReactNode }) {
  return (
    <button type="button" className={iconButton} aria-label={props.label} title={props.title} disabled={props.disabled} onClick={props.onAsk}>
      {props.children}
    </button>
  );
}

/** Under a row: its confirm panel while open, and the error of its last action. */
export function RowFooter(props: {
  confirm: { message: string; confirmLabel: string; busyLabel: string; busy: boolean; onConfirm: () => void; onCancel: () => void } | null;
  error: string | null;
}) {
  return (
    <>
      {props.confirm ? <ConfirmPanel {...props.confirm} /> : null}
      {props.error !== null ? (
        <p role="alert" className={alertText}>
          {props.error}
        </p>
      ) : null}
    </>
  );
}

export function ListBody<T>(props: { list: AdminList<T>; empty: MessageKey; children: (items: T[]) => ReactNode }) {
  const { t } = useI18n();
  const { list } = props;
  if (list.status === 'loading') {
    return (
      <div aria-busy="true" aria-label={t('settings.summary.loading')} className="flex flex-col gap-2">
        <div className="h-12 animate-pulse rounded-lg bg-(--surface-subtle)" />
        <div className="h-12 animate-pulse rounded-lg bg-(--surface-subtle)" />
      </div>
    );
  }
  if (list.status === 'error') {
    return (
      <div className="flex flex-wrap items-center gap-3 text-sm">
        <p role="alert" className="text-(--priority-high)">
          {t('settings.admin.loadError', { message: list.error })}
        </p>
        <button type="button" className={quietButton} onClick={list.retry}>
          {t('settings.security.retry')}
        </button>
      </div>
    );
  }
  if (list.items.length === 0) return <p className="text-sm text-(--text-muted)">{t(props.empty)}</p>;
  return <ul className="flex flex-col gap-2">{props.children(list.items)}</ul>;
}
