// The sections that exchange data with the planner server: calendar sync (CalDAV address,
// iCalendar import and export, the secret subscription link) and the TickTick CSV task import.
// The server reads and writes both file formats; the client only sends and receives files.

import { useEffect, useId, useMemo, useRef, useState, type FormEvent } from 'react';
import { Download, Link2, Server, Upload } from 'lucide-react';
import { api, ApiError } from '../data/apiClient';
import { activeSyncEngine } from '../data/syncEngine';
import { describeError } from '../data/errorTexts';
import { translate, useI18n } from '../i18n';
import { downloadNotice, saveDownload } from '../desktop/downloads';
import { formatSettingsDate, SettingsCard } from './settingsControls';

const primaryButton = 'rounded-lg bg-(--accent) px-3 py-1.5 text-sm text-(--on-accent) disabled:opacity-60';
const quietButton = 'rounded-lg border border-(--border-strong) px-3 py-1.5 text-sm text-(--text-secondary) hover:bg-(--surface-hover) disabled:opacity-60';
const dangerButton = 'rounded-lg border border-(--priority-high) px-3 py-1.5 text-sm text-(--priority-high) disabled:opacity-60';
const field = 'min-w-0 flex-1 basis-72 rounded-lg border border-(--border-strong) bg-(--surface-subtle) px-3 py-2 font-mono text-xs text-(--text-primary)';
const note = 'text-sm text-(--text-secondary)';

/** Largest CSV backup accepted, in bytes (10 MiB). */
export const MAX_CSV_BYTES = 10 * 1024 * 1024;

/** The origin of the configured planner server, which every address shown here starts with. */
export function serverOrigin(): string {
  return new URL(api.resolveUrl('')).origin;
}

/**
 * The subscription link of a feed path the server answered. The path must be a path of the
 * server itself: one that starts with a single "/" and still lands on the server's origin once
 * resolved; anything else ("//host", "@host", an absolute address) is refused.
 */
export function subscriptionLink(origin: string, feedPath: unknown): string {
  if (typeof feedPath !== 'string' || !feedPath.startsWith('/') || feedPath.startsWith('//')) throw new Error(translate('error.requestFailed'));
  const url = new URL(feedPath, origin);
  if (url.origin !== origin) throw new Error(translate('error.requestFailed'));
  return url.toString();
}

/** Why a chosen CSV file is refused before any request: a name not ending in ".csv" or an empty file, or one past 10 MiB. */
export function csvFileProblem(file: { name: string; size: number }): 'invalid' | 'limit' | null {
  if (!file.name.toLowerCase().endsWith('.csv') || file.size === 0) return 'invalid';
  if (file.size > MAX_CSV_BYTES) return 'limit';
  return null;
}

function isTimeout(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'TimeoutError';
}

function count(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

function fileForm(file: File): FormData {
  const form = new FormData();
  form.append('file', file, file.name);
  return form;
}

interface FeedStatus {
  active: boolean;
  createdAt: string | null;
}

interface IcsResult {
  created: number;
  updated: number;
  skipped: number;
  warnings: string[];
}

/** A read-only address field that selects all of itself on focus, with its copy button. */
function CopyField(props: { label: string; value: string; copyLabel: string; copied: boolean; onCopy: () => void }) {
  const { t } = useI18n();
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-sm text-(--text-secondary)">
        {props.label}
      </label>
      <div className="flex flex-wrap items-center gap-2">
        <input id={id} readOnly className={field} value={props.value} onFocus={(event) => event.currentTarget.select()} spellCheck={false} />
        <button type="button" className={quietButton} onClick={props.onCopy}>
          {props.copied ? t('settings.calendarSync.copied') : props.copyLabel}
        </button>
      </div>
    </div>
  );
}

/** Copies a text to the clipboard; `copied` is the text copied last, so one copy button shows it at a time. */
function useCopy(notify: (text: string) => void) {
  const { t } = useI18n();
  const [copied, setCopied] = useState('');
  const copy = async (text: string) => {
    try {
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(text);
      setCopied(text);
    } catch {
      notify(t('settings.calendarSync.copyFailed'));
    }
  };

  return { copied, setCopied, copy };
}

function IcsImportCard({ notify }: { notify: (text: string) => void }) {
  const { t } = useI18n();
  const [file, setFile] = useState<File | null>(null);
  const [importing, setImporting] = useState(false);
  const [result, setResult] = useState<IcsResult | null>(null);
  const importFile = async (event: FormEvent) => {
    event.preventDefault();
    if (!file || importing) return;
    setImporting(true);
    try {
      const answer = await api.request<Record<string, unknown>>('/api/v1/calendar/import-ics', { method: 'POST', body: fileForm(file) });
      setResult({
        created: count(answer?.created),
        updated: count(answer?.updated),
        skipped: count(answer?.skipped),
        warnings: Array.isArray(answer?.warnings) ? answer.warnings.filter((w): w is string => typeof w === 'string') : [],
      });
    } catch (error) {
      notify(t('settings.calendarSync.importFailed', { message: describeError(error) }));
    } finally {
      setImporting(false);
    }
  };

  return (
    <SettingsCard id="settings-ics-import" icon={<Upload className="size-4" />} title={t('settings.calendarSync.importTitle')}>
      <form className="flex flex-col gap-3" onSubmit={(event) => void importFile(event)}>
        {/* The engine's own chooser button speaks the system's language: a styled label stands in for it. */}
        <span className="flex flex-wrap items-center gap-2">
          <label className={`${quietButton} flex cursor-pointer items-center gap-2 focus-within:outline-2 focus-within:outline-(--focus-ring)`}>
            <Upload aria-hidden="true" className="size-4" />
            {t('settings.calendarSync.file')}
            <input
              type="file"
              accept=".ics,text/calendar"
              className="sr-only"
              onChange={(event) => {
                setFile(event.currentTarget.files?.[0] ?? null);
                setResult(null);
              }}
            />
          </label>
          {file ? <span className="min-w-0 break-all text-sm text-(--text-primary)">{file.name}</span> : null}
        </span>
        <button type="submit" className={`${primaryButton} self-start`} disabled={!file || importing}>
          {importing ? t('settings.calendarSync.importing') : t('settings.calendarSync.import')}
        </button>
        {result ? (
          <div className="flex flex-col gap-1 text-sm">
            <p className="text-(--text-primary)">{t('settings.calendarSync.importResult', { created: result.created, updated: result.updated, skipped: result.skipped })}</p>
            {result.warnings.length > 0 ? (
              <>
                <h4 className="mt-1 font-medium text-(--text-primary)">{t('settings.calendarSync.warnings')}</h4>
                <ul className="list-disc pl-5 text-(--text-secondary)">
                  {result.warnings.map((warning, index) => (
                    <li key={index} className="break-words">
                      {warning}
                    </li>
                  ))}
                </ul>
              </>
            ) : null}
          </div>
        ) : null}
      </form>
    </SettingsCard>
  );
}

function IcsExportCard({ notify }: { notify: (text: string) => void }) {
  const { t } = useI18n();
  const [exporting, setExporting] = useState(false);
  const exportFile = async () => {
    if (exporting) return;
    setExporting(true);
    try {
      const saved = downloadNotice(await saveDownload(await api.requestBlob('/api/v1/calendar/export.ics'), 'tovimar.ics'));
      if (saved) notify(saved);
    } catch (error) {
      notify(t('settings.calendarSync.exportFailed', { message: describeError(error) }));
    } finally {
      setExporting(false);
    }
  };

  return (
    <SettingsCard id="settings-ics-export" icon={<Download className="size-4" />} title={t('settings.calendarSync.exportTitle')}>
      <button type="button" className={quietButton} disabled={exporting} onClick={() => void exportFile()}>
        {exporting ? t('settings.calendarSync.exporting') : t('settings.calendarSync.export')}
      </button>
    </SettingsCard>
  );
}

function FeedCard({ origin, notify, clipboard }: { origin: string; notify: (text: string) => void; clipboard: ReturnType<typeof useCopy> }) {
  const { t, intlLocale } = useI18n();
  const { copied, setCopied, copy } = clipboard;
  const [feed, setFeed] = useState<FeedStatus | null>(null);
  const [statusFailed, setStatusFailed] = useState(false);
  const [reload, setReload] = useState(0);
  const [feedBusy, setFeedBusy] = useState(false);
  // The subscription link is a secret: it lives in this state only, until the section closes.
  // The subscription link is a secret: it lives in this state only, until the section closes.
  const [link, setLink] = useState('');
  useEffect(() => {
    const controller = new AbortController();
    api
      .request<{ active?: unknown; created_at?: unknown }>('/api/v1/calendar/feed-token', { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted) return;
        setFeed({ active: answer?.active === true, createdAt: typeof answer?.created_at === 'string' ? answer.created_at : null });
      })
      .catch(() => {
        if (!controller.signal.aborted) setStatusFailed(true);
      });
    return () => controller.abort();
  }, [reload]);

  const retryStatus = () => {
    setStatusFailed(false);
    setFeed(null);
    setReload((n) => n + 1);
  };

  const generate = async () => {
    setFeedBusy(true);
    try {
      const answer = await api.request<{ created_at?: unknown; feed_path?: unknown }>('/api/v1/calendar/feed-token', { method: 'POST' });
      let next: string;
      try {
        next = subscriptionLink(origin, answer?.feed_path);
      } catch (error) {
        // The server made a feed but answered a link this page will not show: reread its status.
        setLink('');
        retryStatus();
        throw error;
      }
      setFeed({ active: true, createdAt: typeof answer?.created_at === 'string' ? answer.created_at : null });
      setLink(next);
      setCopied('');
    } catch (error) {
      notify(t('settings.calendarSync.generateFailed', { message: describeError(error) }));
    } finally {
      setFeedBusy(false);
    }
  };

  const revoke = async () => {
    setFeedBusy(true);
    try {
      await api.request('/api/v1/calendar/feed-token', { method: 'DELETE' });
      setFeed({ active: false, createdAt: null });
      setLink('');
      setCopied('');
    } catch (error) {
      notify(t('settings.calendarSync.revokeFailed', { message: describeError(error) }));
    } finally {
      setFeedBusy(false);
    }
  };

  const feedLine = !feed
    ? ''
    : feed.active && feed.createdAt
      ? t('settings.calendarSync.feedActiveSince', { date: formatSettingsDate(feed.createdAt, intlLocale) })
      : t(feed.active ? 'settings.calendarSync.feedActive' : 'settings.calendarSync.feedInactive');

  return (
    <SettingsCard id="settings-feed" icon={<Link2 className="size-4" />} title={t('settings.calendarSync.feedTitle')}>
      {statusFailed ? (
        <div className="flex flex-wrap items-center gap-3 text-sm">
          <p role="alert" className="text-(--priority-high)">
            {t('settings.calendarSync.statusFailed')}
          </p>
          <button type="button" className={quietButton} onClick={retryStatus}>
            {t('settings.security.retry')}
          </button>
        </div>
      ) : !feed ? (
        <p className={note} aria-busy="true">
          {t('settings.summary.loading')}
        </p>
      ) : (
        <div className="flex flex-col gap-3">
          <p className="text-sm text-(--text-primary)">{feedLine}</p>
          {link ? (
            <>
              <p className="rounded-lg border border-(--priority-medium) bg-(--surface-subtle) px-3 py-2 text-sm text-(--text-primary)">
                {t('settings.calendarSync.linkNotice')}
              </p>
              <CopyField
                label={t('settings.calendarSync.link')}
                value={link}
                copyLabel={t('settings.calendarSync.copy')}
                copied={copied === link}
                onCopy={() => void copy(link)}
              />
            </>
          ) : null}
          <div className="flex flex-wrap gap-2">
            <button type="button" className={primaryButton} disabled={feedBusy} onClick={() => void generate()}>
              {feed.active ? t('settings.calendarSync.reset') : t('settings.calendarSync.generate')}
            </button>
            {feed.active ? (
              <button type="button" className={dangerButton} disabled={feedBusy} onClick={() => void revoke()}>
                {t('settings.calendarSync.revoke')}
              </button>
            ) : null}
          </div>
        </div>
      )}
    </SettingsCard>
  );
}

export function CalendarSyncSection({ notify }: { notify: (text: string) => void }) {
  const { t } = useI18n();
  const origin = useMemo(() => serverOrigin(), []);
  const caldavUrl = useMemo(() => new URL('/caldav/', origin).toString(), [origin]);
  const clipboard = useCopy(notify);
  const { copied, copy } = clipboard;

  return (
    <div className="flex flex-col gap-4">
      <SettingsCard id="settings-caldav" icon={<Server className="size-4" />} title={t('settings.calendarSync.caldavTitle')}>
        <div className="flex flex-col gap-3">
          <CopyField
            label={t('settings.calendarSync.caldavUrl')}
            value={caldavUrl}
            copyLabel={t('settings.calendarSync.caldavCopy')}
            copied={copied === caldavUrl}
            onCopy={() => void copy(caldavUrl)}
          />
          <p className={note}>{t('settings.calendarSync.caldavClients')}</p>
          <p className={note}>{t('settings.calendarSync.caldavCredentials')}</p>
        </div>
      </SettingsCard>

      <IcsImportCard notify={notify} />

      <IcsExportCard notify={notify} />

      <FeedCard origin={origin} notify={notify} clipboard={clipboard} />
    </div>
  );
}

type ImportMessage = { key: 'settings.import.invalid' | 'settings.import.limit' | 'settings.import.timeout' | 'settings.import.syncPending' } | { key: 'settings.import.failed'; message: string };

export function ImportSection() {
  const { t } = useI18n();
  const input = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<{ imported: number; skipped: number } | null>(null);
  const [message, setMessage] = useState<ImportMessage | null>(null);
  const running = useRef(false);

  const choose = async (target: HTMLInputElement) => {
    const chosen = target.files?.[0];
    target.value = '';
    if (!chosen || running.current) return;
    setResult(null);
    setMessage(null);
    const problem = csvFileProblem(chosen);
    if (problem) {
      setMessage({ key: problem === 'invalid' ? 'settings.import.invalid' : 'settings.import.limit' });
      return;
    }
    running.current = true;
    setBusy(true);
    try {
      let answer: Record<string, unknown> | undefined;
      try {
        answer = await api.request<Record<string, unknown>>('/api/v1/import/ticktick-csv', { method: 'POST', body: fileForm(chosen) });
      } catch (error) {
        if (error instanceof ApiError && error.status === 400) setMessage({ key: 'settings.import.invalid' });
        else if (error instanceof ApiError && error.status === 413) setMessage({ key: 'settings.import.limit' });
        else if (isTimeout(error)) setMessage({ key: 'settings.import.timeout' });
        else setMessage({ key: 'settings.import.failed', message: describeError(error) });
        return;
      }
      setResult({ imported: count(answer?.imported), skipped: count(answer?.skipped) });
      try {
        await activeSyncEngine.refreshSnapshot();
      } catch {
        setMessage({ key: 'settings.import.syncPending' });
      }
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <SettingsCard id="settings-import" icon={<Upload className="size-4" />} title={t('settings.import.title')}>
      <div className="flex flex-col gap-3">
        <button type="button" className={`${quietButton} self-start`} disabled={busy} aria-busy={busy} onClick={() => input.current?.click()}>
          <span className="flex items-center gap-2">
            <Upload aria-hidden="true" className="size-4" />
            {busy ? t('settings.import.busy') : t('settings.import.action')}
          </span>
        </button>
        <input ref={input} type="file" accept=".csv,text/csv" hidden data-testid="csv-import-input" onChange={(event) => void choose(event.currentTarget)} />
        <p role="status" className="text-sm text-(--text-primary) empty:hidden">
          {result ? t('settings.import.result', { imported: result.imported, skipped: result.skipped }) : ''}
        </p>
        <p role="alert" className={`text-sm empty:hidden ${message?.key === 'settings.import.syncPending' ? 'text-(--text-secondary)' : 'text-(--priority-high)'}`}>
          {message ? (message.key === 'settings.import.failed' ? t(message.key, { message: message.message }) : t(message.key)) : ''}
        </p>
      </div>
    </SettingsCard>
  );
}
