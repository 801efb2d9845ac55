// The administration section: invite codes, users with their administrator and active flags,
// and system announcements. Every change goes to the server at once and the list takes the
// server's answer; nothing is queued.

import { useCallback, useEffect, useRef, useState, type Dispatch, type FormEvent, type ReactNode, type SetStateAction } from 'react';
import { Ban, ChevronDown, Megaphone, Ticket, Trash2, UsersRound } from 'lucide-react';
import { api } from '../data/apiClient';
import { describeError } from '../data/errorTexts';
import { useI18n, type MessageKey } from '../i18n';
import {
  announcementBody,
  announcementLevels,
  announcementWindow,
  inviteBody,
  inviteLink,
  inviteTone,
  isValidMaxUses,
  levelTone,
  userActionKey,
  userConfirmKey,
  userDisplayName,
  userPatch,
  userRowRules,
  type AdminUserRecord,
  type AnnouncementLevel,
  type AnnouncementRecord,
  type BadgeTone,
  type InviteRecord,
  type UserFlag,
} from './adminRules';
import { ConfirmPanel, formatSettingsDate, SettingsCard, SettingsSwitch, useConfirm } from './settingsControls';
import type { CurrentUser, LoadStatus } from './useSettingsData';

const ADMIN_BASE = '/api/v1/admin';
const COPIED_MS = 2000;

const primaryButton = 'rounded-lg bg-(--accent) px-3 py-1.5 text-sm text-(--on-accent) disabled:opacity-60';
const quietButton = 'rounded-lg border border-(--border-strong) px-2.5 py-1 text-xs text-(--text-secondary) hover:bg-(--surface-hover) disabled:opacity-50';
const iconButton = 'rounded-lg p-1.5 text-(--text-secondary) hover:bg-(--surface-hover) hover:text-(--priority-high) disabled:opacity-40 disabled:hover:bg-transparent disabled:hover:text-(--text-secondary)';
const field = 'w-full rounded-lg dark:[color-scheme:dark] border border-(--border-strong) bg-(--surface) px-3 py-2 text-sm text-(--text-primary) user-invalid:border-(--priority-high)';
const fieldLabel = 'flex flex-col gap-1 text-sm text-(--text-secondary)';
const rowBox = 'rounded-lg border border-(--border-hairline) p-3';
const alertText = 'mt-1 text-sm text-(--priority-high)';

const badgeClasses: Record<BadgeTone, string> = {
  ok: 'bg-(--sage-soft) text-(--sage)',
  warn: 'bg-(--priority-medium)/15 text-(--priority-medium)',
  danger: 'bg-(--priority-high)/15 text-(--priority-high)',
  muted: 'border border-(--border-hairline) text-(--text-muted)',
  accent: 'bg-(--accent-soft) text-(--accent-strong)',
};

function Badge({ tone, children }: { tone: BadgeTone; children: ReactNode }) {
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
function useBusyRows(): { busy: (id: string) => boolean; run: (id: string, work: () => Promise<void>) => Promise<void> } {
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

type RowError = { id: string; text: string } | null;

/** Drops the error shown under a row once an action on that row succeeds. */
const clearedFor = (id: string) => (error: RowError) => (error?.id === id ? null : error);

/** The list's loading, error and empty states; the rows once it is ready and not empty. */
/** A form's submit button with a spinner while its request runs. */
function SubmitButton(props: { busy: boolean; disabled?: boolean; label: string }) {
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
function AskButton(props: { label: string; title: string; disabled: boolean; onAsk: () => void; children: ReactNode }) {
  return (
    <button type="button" className={iconButton} aria-label={props.label} title={props.title} disabled={props.disabled} onClick={props.onAsk}>
      {props.children}
    </button>
  );
}

/** Under a row: its confirm panel while open, and the error of its last action. */
function RowFooter(props: {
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

function ListBody<T>(props: { list: AdminList<T>; empty: MessageKey; children: (items: T[]) => ReactNode }) {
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

// ---- invites ----

const inviteStart = { maxUses: '1', expiresAt: '', note: '' };

export function InvitesAdmin({ notify }: { notify: (text: string) => void }) {
  const { t, intlLocale } = useI18n();
  const list = useAdminList<InviteRecord>('/invites');
  const confirm = useConfirm();
  const rows = useBusyRows();
  const [form, setForm] = useState(inviteStart);
  const [creating, setCreating] = useState(false);
  const [rowError, setRowError] = useState<RowError>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const [copyFailed, setCopyFailed] = useState(false);
  const copiedTimer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(copiedTimer.current), []);

  const create = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (creating) return;
    // The browser checks the fields before submitting; this holds where it does not.
    if (!isValidMaxUses(form.maxUses)) {
      event.currentTarget.reportValidity();
      return;
    }
    setCreating(true);
    try {
      const invite = await api.request<InviteRecord>(`${ADMIN_BASE}/invites`, { method: 'POST', json: inviteBody(form) });
      list.setItems((items) => [invite, ...items.filter((item) => item.id !== invite.id)]);
      setForm(inviteStart);
      notify(t('settings.admin.invites.created'));
    } catch (error) {
      notify(t('settings.admin.invites.createError', { message: describeError(error) }));
    } finally {
      setCreating(false);
    }
  };

  const copy = async (key: string, text: () => string, notice: MessageKey) => {
    try {
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(text());
      setCopyFailed(false);
      setCopied(key);
      window.clearTimeout(copiedTimer.current);
      copiedTimer.current = window.setTimeout(() => setCopied(null), COPIED_MS);
      notify(t(notice));
    } catch {
      setCopyFailed(true);
    }
  };

  const revoke = (invite: InviteRecord) =>
    rows.run(invite.id, async () => {
      try {
        const answer = await api.request<InviteRecord>(`${ADMIN_BASE}/invites/${encodeURIComponent(invite.id)}/revoke`, { method: 'POST' });
        list.setItems((items) => items.map((item) => (item.id === invite.id ? answer : item)));
        setRowError(clearedFor(invite.id));
        confirm.cancel();
        notify(t('settings.admin.invites.revoked'));
      } catch (error) {
        const text = t('settings.admin.invites.revokeError', { message: describeError(error) });
        setRowError({ id: invite.id, text });
        notify(text);
      }
    });

  return (
    <SettingsCard id="settings-admin-invites" icon={<Ticket className="size-4" />} title={t('settings.admin.invites.title')}>
      <form onSubmit={(event) => void create(event)} className="mb-4 grid gap-3 sm:grid-cols-[8rem_1fr]">
        <label className={fieldLabel}>
          {t('settings.admin.invites.maxUses')}
          <input
            type="number"
            inputMode="numeric"
            required
            min={1}
            step={1}
            className={field}
            value={form.maxUses}
            onChange={(event) => setForm({ ...form, maxUses: event.target.value })}
          />
        </label>
        <label className={fieldLabel}>
          {t('settings.admin.invites.expiresAt')}
          <input type="datetime-local" className={field} value={form.expiresAt} onChange={(event) => setForm({ ...form, expiresAt: event.target.value })} />
        </label>
        <label className={`${fieldLabel} sm:col-span-2`}>
          {t('settings.admin.invites.note')}
          <input maxLength={200} className={field} value={form.note} onChange={(event) => setForm({ ...form, note: event.target.value })} />
        </label>
        <SubmitButton busy={creating} label={t('settings.admin.invites.create')} />
      </form>
      {copyFailed ? (
        <p role="alert" className="mb-2 text-sm text-(--priority-high)">
          {t('settings.admin.invites.copyFailed')}
        </p>
      ) : null}
      <ListBody list={list} empty="settings.admin.invites.empty">
        {(items) =>
          items.map((invite) => {
            const busy = rows.busy(invite.id);
            const open = confirm.pendingId === invite.id;
            return (
              <li key={invite.id} className={rowBox}>
                <div className="flex flex-wrap items-start gap-3">
                  <div className="flex min-w-0 flex-1 flex-col gap-1">
                    <span className="flex flex-wrap items-center gap-2">
                      <code className="font-(family-name:--font-mono) text-sm text-(--text-primary) select-all">{invite.code}</code>
                      <Badge tone={inviteTone(invite.status)}>{t(`settings.admin.invites.status.${invite.status}` as MessageKey) || invite.status}</Badge>
                    </span>
                    <span className="text-xs text-(--text-muted)">
                      {t('settings.admin.invites.usage', { used: invite.used_count, max: invite.max_uses })}
                      {' · '}
                      {invite.expires_at ? formatSettingsDate(invite.expires_at, intlLocale) : t('settings.admin.invites.noExpiry')}
                    </span>
                    {invite.note ? <span className="text-sm break-words text-(--text-secondary)">{invite.note}</span> : null}
                  </div>
                  <div className="flex items-center gap-1.5">
                    <button type="button" className={quietButton} onClick={() => void copy(`${invite.id}:code`, () => invite.code, 'settings.admin.invites.copied')}>
                      {copied === `${invite.id}:code` ? t('settings.admin.invites.copied') : t('settings.admin.invites.copyCode')}
                    </button>
                    <button
                      type="button"
                      className={quietButton}
                      onClick={() => void copy(`${invite.id}:link`, () => inviteLink(api.getConfiguredBaseUrl(), invite.code), 'settings.admin.invites.linkCopied')}
                    >
                      {copied === `${invite.id}:link` ? t('settings.admin.invites.copied') : t('settings.admin.invites.copyLink')}
                    </button>
                    {open ? null : (
                      <AskButton
                        label={t('settings.admin.invites.revokeNamed', { code: invite.code })}
                        title={t('settings.admin.invites.revoke')}
                        disabled={invite.status === 'revoked' || busy}
                        onAsk={() => {
                          setRowError(null);
                          confirm.ask(invite.id);
                        }}
                      >
                        <Ban aria-hidden="true" className="size-4" />
                      </AskButton>
                    )}
                  </div>
                </div>
                <RowFooter
                  confirm={
                    open
                      ? {
                          message: t('settings.admin.invites.revokeWarning'),
                          confirmLabel: t('settings.admin.invites.confirmRevoke'),
                          busyLabel: t('settings.admin.invites.revoking'),
                          busy,
                          onConfirm: () => void revoke(invite),
                          onCancel: confirm.cancel,
                        }
                      : null
                  }
                  error={rowError?.id === invite.id ? rowError.text : null}
                />
              </li>
            );
          })
        }
      </ListBody>
    </SettingsCard>
  );
}

// ---- users ----

export function UsersAdmin({ notify, currentUser }: { notify: (text: string) => void; currentUser: CurrentUser | null }) {
  const { t, intlLocale } = useI18n();
  const list = useAdminList<AdminUserRecord>('/users');
  const confirm = useConfirm();
  const [updating, setUpdating] = useState<string | null>(null);
  const [rowError, setRowError] = useState<RowError>(null);
  const currentId = typeof currentUser?.id === 'string' ? currentUser.id : undefined;

  const update = async (user: AdminUserRecord, flag: UserFlag) => {
    if (updating) return;
    setUpdating(user.id);
    try {
      const answer = await api.request<AdminUserRecord>(`${ADMIN_BASE}/users/${encodeURIComponent(user.id)}`, { method: 'PATCH', json: userPatch(user, flag) });
      list.setItems((items) => items.map((item) => (item.id === user.id ? answer : item)));
      setRowError(clearedFor(user.id));
      confirm.cancel();
      notify(t('settings.admin.users.updated'));
    } catch (error) {
      const text = t('settings.admin.users.updateError', { message: describeError(error) });
      setRowError({ id: user.id, text });
      notify(text);
    } finally {
      setUpdating(null);
    }
  };

  return (
    <SettingsCard id="settings-admin-users" icon={<UsersRound className="size-4" />} title={t('settings.admin.users.title')}>
      <ListBody list={list} empty="settings.admin.users.empty">
        {(items) =>
          items.map((user) => {
            const rules = userRowRules(user, items, currentId);
            const name = userDisplayName(user);
            const pendingFlag = (['is_admin', 'is_active'] as const).find((flag) => confirm.pendingId === `${user.id}:${flag}`);
            const toggle = (flag: UserFlag, reason: MessageKey | null) => (
              <button
                type="button"
                className={quietButton}
                disabled={reason !== null || updating !== null}
                title={reason ? t(reason) : undefined}
                onClick={() => {
                  setRowError(null);
                  confirm.ask(`${user.id}:${flag}`);
                }}
              >
                {t(userActionKey(user, flag))}
              </button>
            );
            return (
              <li key={user.id} className={rowBox}>
                <div className="flex flex-wrap items-start gap-3">
                  <div className="flex min-w-0 flex-1 flex-col gap-1">
                    <span className="flex flex-wrap items-center gap-2 text-sm font-medium text-(--text-primary)">
                      <span className="break-all">{name ?? t('settings.admin.users.unnamed')}</span>
                      {user.is_admin ? <Badge tone="accent">{t('settings.admin.users.admin')}</Badge> : null}
                      {user.is_active ? (
                        <Badge tone="ok">{t('settings.admin.users.active')}</Badge>
                      ) : (
                        <Badge tone="danger">{t('settings.admin.users.disabled')}</Badge>
                      )}
                    </span>
                    {user.username?.trim() && user.email?.trim() ? <span className="text-xs break-all text-(--text-secondary)">{user.email}</span> : null}
                    <span className="text-xs text-(--text-muted)">
                      {user.invited_by_code ? t('settings.admin.users.source', { code: user.invited_by_code }) : t('settings.admin.users.noSource')}
                      {' · '}
                      {t('settings.admin.users.createdAt', { date: formatSettingsDate(user.created_at, intlLocale) })}
                    </span>
                    {rules.hint ? <span className="text-xs text-(--text-secondary)">{t(rules.hint)}</span> : null}
                  </div>
                  {pendingFlag ? null : (
                    <div className="flex flex-wrap items-center gap-1.5">
                      {toggle('is_admin', rules.adminReason)}
                      {toggle('is_active', rules.activeReason)}
                    </div>
                  )}
                </div>
                <RowFooter
                  confirm={
                    pendingFlag
                      ? {
                          message: t(userConfirmKey(user, pendingFlag)),
                          confirmLabel: t('settings.admin.users.confirm'),
                          busyLabel: t('settings.admin.users.working'),
                          busy: updating === user.id,
                          onConfirm: () => void update(user, pendingFlag),
                          onCancel: confirm.cancel,
                        }
                      : null
                  }
                  error={rowError?.id === user.id ? rowError.text : null}
                />
              </li>
            );
          })
        }
      </ListBody>
    </SettingsCard>
  );
}

// ---- announcements ----

const announcementStart = { title: '', message: '', level: 'info' as AnnouncementLevel, startsAt: '', endsAt: '', dismissible: true };

export function AnnouncementsAdmin({ notify }: { notify: (text: string) => void }) {
  const { t, intlLocale } = useI18n();
  const list = useAdminList<AnnouncementRecord>('/announcements');
  const confirm = useConfirm();
  const rows = useBusyRows();
  const [form, setForm] = useState(announcementStart);
  const [creating, setCreating] = useState(false);
  const [rowError, setRowError] = useState<RowError>(null);
  const blank = !form.title.trim() || !form.message.trim();

  const create = async (event: FormEvent) => {
    event.preventDefault();
    if (creating || blank) return;
    setCreating(true);
    try {
      const created = await api.request<AnnouncementRecord>(`${ADMIN_BASE}/announcements`, { method: 'POST', json: announcementBody(form) });
      list.setItems((items) => [created, ...items.filter((item) => item.id !== created.id)]);
      setForm(announcementStart);
      notify(t('settings.admin.announcements.created'));
    } catch (error) {
      notify(t('settings.admin.announcements.createError', { message: describeError(error) }));
    } finally {
      setCreating(false);
    }
  };

  const failed = (id: string, error: unknown) => {
    const text = t('settings.admin.announcements.updateError', { message: describeError(error) });
    setRowError({ id, text });
    notify(text);
  };

  const setActive = (item: AnnouncementRecord, active: boolean) =>
    rows.run(item.id, async () => {
      try {
        const answer = await api.request<AnnouncementRecord>(`${ADMIN_BASE}/announcements/${encodeURIComponent(item.id)}`, {
          method: 'PATCH',
          json: { is_active: active },
        });
        list.setItems((items) => items.map((entry) => (entry.id === item.id ? answer : entry)));
        setRowError(clearedFor(item.id));
      } catch (error) {
        failed(item.id, error);
      }
    });

  const remove = (item: AnnouncementRecord) =>
    rows.run(item.id, async () => {
      try {
        await api.request(`${ADMIN_BASE}/announcements/${encodeURIComponent(item.id)}`, { method: 'DELETE' });
        list.setItems((items) => items.filter((entry) => entry.id !== item.id));
        confirm.cancel();
        notify(t('settings.admin.announcements.deleted'));
      } catch (error) {
        failed(item.id, error);
      }
    });

  const dateText = (iso: string) => formatSettingsDate(iso, intlLocale);

  return (
    <SettingsCard id="settings-admin-announcements" icon={<Megaphone className="size-4" />} title={t('settings.admin.announcements.title')}>
      <form onSubmit={(event) => void create(event)} className="mb-4 grid gap-3 sm:grid-cols-2">
        <label className={`${fieldLabel} sm:col-span-2`}>
          {t('settings.admin.announcements.titleLabel')}
          <input required maxLength={120} className={field} value={form.title} onChange={(event) => setForm({ ...form, title: event.target.value })} />
        </label>
        <label className={`${fieldLabel} sm:col-span-2`}>
          {t('settings.admin.announcements.message')}
          <textarea
            required
            rows={2}
            maxLength={1000}
            className={field}
            value={form.message}
            onChange={(event) => setForm({ ...form, message: event.target.value })}
          />
        </label>
        <label className={fieldLabel}>
          {t('settings.admin.announcements.level')}
          {/* The native drop-down ignores the page's colours (unreadable in dark mode), so it is drawn plain with its own arrow. */}
          <span className="relative flex">
            <select
              className={`${field} appearance-none pr-8`}
              value={form.level}
              onChange={(event) => setForm({ ...form, level: event.target.value as AnnouncementLevel })}
            >
              {announcementLevels.map((level) => (
                <option key={level} value={level}>
                  {t(`settings.admin.announcements.level.${level}`)}
                </option>
              ))}
            </select>
            <ChevronDown aria-hidden="true" className="pointer-events-none absolute top-1/2 right-2.5 size-4 -translate-y-1/2 text-(--text-muted)" />
          </span>
        </label>
        <div className="flex items-end">
          <div className="w-full">
            <SettingsSwitch label={t('settings.admin.announcements.dismissible')} checked={form.dismissible} onChange={(dismissible) => setForm({ ...form, dismissible })} />
          </div>
        </div>
        <label className={fieldLabel}>
          {t('settings.admin.announcements.startsAt')}
          <input type="datetime-local" className={field} value={form.startsAt} onChange={(event) => setForm({ ...form, startsAt: event.target.value })} />
        </label>
        <label className={fieldLabel}>
          {t('settings.admin.announcements.endsAt')}
          <input type="datetime-local" className={field} value={form.endsAt} onChange={(event) => setForm({ ...form, endsAt: event.target.value })} />
        </label>
        <SubmitButton busy={creating} disabled={blank} label={t('settings.admin.announcements.create')} />
      </form>
      <ListBody list={list} empty="settings.admin.announcements.empty">
        {(items) =>
          items.map((item) => {
            const busy = rows.busy(item.id);
            const open = confirm.pendingId === item.id;
            const span = announcementWindow(item, dateText);
            return (
              <li key={item.id} className={rowBox}>
                <div className="flex flex-wrap items-start gap-3">
                  <div className="flex min-w-0 flex-1 flex-col gap-1">
                    <span className="flex flex-wrap items-center gap-2">
                      <strong className="text-sm break-words text-(--text-primary)">{item.title}</strong>
                      <Badge tone={levelTone(item.level)}>{t(`settings.admin.announcements.level.${item.level}` as MessageKey) || item.level}</Badge>
                    </span>
                    <p className="text-sm break-words whitespace-pre-wrap text-(--text-secondary)">{item.message}</p>
                    <span className="text-xs text-(--text-muted)">
                      {span ? t('settings.admin.announcements.window', span) : t('settings.admin.announcements.alwaysOn')}
                    </span>
                  </div>
                  <div className="flex items-center gap-2">
                    <SettingsSwitch
                      label={t('settings.admin.announcements.active')}
                      checked={item.is_active === true}
                      disabled={busy}
                      onChange={(active) => void setActive(item, active)}
                    />
                    {open ? null : (
                      <AskButton
                        label={`${t('settings.admin.announcements.delete')}: ${item.title}`}
                        title={t('settings.admin.announcements.delete')}
                        disabled={busy}
                        onAsk={() => {
                          setRowError(null);
                          confirm.ask(item.id);
                        }}
                      >
                        <Trash2 aria-hidden="true" className="size-4" />
                      </AskButton>
                    )}
                  </div>
                </div>
                <RowFooter
                  confirm={
                    open
                      ? {
                          message: t('settings.admin.announcements.deleteWarning'),
                          confirmLabel: t('settings.admin.announcements.confirmDelete'),
                          busyLabel: t('settings.admin.announcements.deleting'),
                          busy,
                          onConfirm: () => void remove(item),
                          onCancel: confirm.cancel,
                        }
                      : null
                  }
                  error={rowError?.id === item.id ? rowError.text : null}
                />
              </li>
            );
          })
        }
      </ListBody>
    </SettingsCard>
  );
}

/** The administration section: invites, users and announcements, in that order. */
export function AdminSection({ notify, currentUser }: { notify: (text: string) => void; currentUser: CurrentUser | null }) {
  return (
    <div className="flex flex-col gap-4">
      <InvitesAdmin notify={notify} />
      <UsersAdmin notify={notify} currentUser={currentUser} />
      <AnnouncementsAdmin notify={notify} />
    </div>
  );
}
