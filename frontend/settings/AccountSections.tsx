// The account sections: profile (with sign-out), signed-in devices and access tokens.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Globe, KeyRound, Monitor, Smartphone, Terminal, Trash2, UserRound, type LucideIcon } from 'lucide-react';
import { api } from '../data/apiClient';
import { countPendingChanges, drainPendingChanges, signOut, signOutLocally } from '../data/sessionLifecycle';
import { describeError } from '../data/errorTexts';
import { saveProfile } from '../data/userProfile';
import { useEntityRecords } from '../data/entityAccess';
import { useI18n, type MessageKey } from '../i18n';
import { Avatar } from './Avatar';
import { ConfirmPanel, formatSettingsDate, SettingsCard, useConfirm } from './settingsControls';
import { platformFamily, sessionDeviceType, type DeviceType } from './sessionDevices';
import type { SecurityData, SessionRecord, TokenRecord } from './useSettingsData';

const dangerButton = 'rounded-lg border border-(--priority-high) px-3 py-1.5 text-sm text-(--priority-high) disabled:opacity-60';
const primaryButton = 'rounded-lg bg-(--accent) px-3 py-1.5 text-sm text-(--on-accent) disabled:opacity-60';
const quietButton = 'rounded-lg px-3 py-1.5 text-sm text-(--text-secondary) hover:bg-(--surface-hover) disabled:opacity-60';
const field = 'w-full rounded-lg border border-(--border-strong) bg-(--surface) px-3 py-2 text-sm text-(--text-primary)';

// ---- profile ----

type LogoutStage = 'closed' | 'counting' | 'pending' | 'cache';

/** The sign-out dialog: count pending changes, offer to synchronise them, then keep or clear local data. */
function SignOutDialog({ busyElsewhere }: { busyElsewhere: boolean }) {
  const { t } = useI18n();
  const [stage, setStage] = useState<LogoutStage>('closed');
  const [pending, setPending] = useState(0);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');

  const open = async () => {
    setError('');
    setStage('counting');
    // A count that fails goes straight to the local-data choice.
    const count = await countPendingChanges(api.getUserId()).catch(() => 0);
    setPending(count);
    setStage(count > 0 ? 'pending' : 'cache');
  };
  const step = async (work: () => Promise<void>, next?: LogoutStage) => {
    setRunning(true);
    setError('');
    try {
      await work();
      if (next) setStage(next);
    } catch (failure) {
      setError(t('settings.profile.logoutError', { message: describeError(failure) }));
    } finally {
      setRunning(false);
    }
  };
  const close = () => {
    setStage('closed');
    setError('');
  };

  return (
    <div className="mt-4 flex flex-col gap-2">
      <button type="button" className={`${dangerButton} self-start`} disabled={busyElsewhere || running || stage !== 'closed'} onClick={() => void open()}>
        {t('settings.profile.logout')}
      </button>
      {stage === 'closed' || stage === 'counting' ? null : (
        <div role="dialog" aria-label={t('settings.profile.logout')} className="flex flex-col gap-2 rounded-lg border border-(--border-strong) p-3 text-sm">
          <p className="text-(--text-primary)">
            {stage === 'pending' ? t('settings.profile.logoutPending', { count: pending }) : t('settings.profile.logoutCache')}
          </p>
          <div className="flex flex-wrap gap-2">
            {stage === 'pending' ? (
              <>
                <button type="button" className={primaryButton} disabled={running} onClick={() => void step(drainPendingChanges, 'cache')}>
                  {t('settings.profile.logoutWaitSync')}
                </button>
                <button type="button" className={quietButton} disabled={running} onClick={() => setStage('cache')}>
                  {t('settings.profile.logoutDirect')}
                </button>
              </>
            ) : (
              <>
                <button type="button" className={dangerButton} disabled={running} onClick={() => void step(() => signOut({ clearCache: true }))}>
                  {t('settings.profile.logoutClearCache')}
                </button>
                <button type="button" className={primaryButton} disabled={running} onClick={() => void step(() => signOut({ clearCache: false }))}>
                  {t('settings.profile.logoutKeepCache')}
                </button>
              </>
            )}
            <button type="button" className={quietButton} onClick={close}>
              {t('app.cancel')}
            </button>
          </div>
          {error ? <p role="alert" className="text-(--priority-high)">{error}</p> : null}
        </div>
      )}
    </div>
  );
}

export function ProfileSection(props: {
  notify: (text: string) => void;
  avatarUrl?: string;
  avatarCustom?: boolean;
  onChangeAvatar?: (file: File) => Promise<void>;
}) {
  const { t } = useI18n();
  const profile = useEntityRecords('userProfile')[0];
  const [nickname, setNickname] = useState(profile?.nickname ?? '');
  const [bio, setBio] = useState(profile?.bio ?? '');
  const [busy, setBusy] = useState(false);
  const [uploading, setUploading] = useState(false);

  // The fields follow the record whenever its nickname or biography changes (synchronisation).
  // A missing record and an empty field are the same value, so the first load does not reset typing.
  const recordNickname = profile?.nickname ?? '';
  const recordBio = profile?.bio ?? '';
  const [seen, setSeen] = useState({ nickname: recordNickname, bio: recordBio });
  if (seen.nickname !== recordNickname || seen.bio !== recordBio) {
    setSeen({ nickname: recordNickname, bio: recordBio });
    if (seen.nickname !== recordNickname) setNickname(recordNickname);
    if (seen.bio !== recordBio) setBio(recordBio);
  }

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    try {
      await saveProfile({ nickname: nickname.trim() || null, bio: bio.trim() || null });
      props.notify(t('settings.profile.saved'));
    } catch (error) {
      props.notify(t('settings.profile.saveError', { message: describeError(error) }));
    } finally {
      setBusy(false);
    }
  };

  const upload = async (input: HTMLInputElement) => {
    const file = input.files?.[0];
    input.value = '';
    if (!file || !props.onChangeAvatar || uploading) return;
    setUploading(true);
    try {
      await props.onChangeAvatar(file);
      props.notify(t('settings.profile.avatarUpdated'));
    } catch (error) {
      props.notify(t('settings.profile.avatarError', { message: describeError(error) }));
    } finally {
      setUploading(false);
    }
  };

  return (
    <SettingsCard id="settings-profile" icon={<UserRound className="size-4" />} title={t('settings.sections.profile')}>
      <form onSubmit={(event) => void save(event)} className="flex flex-col gap-3">
        <div className="flex items-center gap-4">
          <span role="img" aria-label={profile?.nickname?.trim() || t('settings.profile.avatar')}>
            <Avatar url={props.avatarUrl ?? ''} custom={props.avatarCustom ?? false} size={64} />
          </span>
          <label className={`${quietButton} cursor-pointer border border-(--border-strong)`}>
            {t('settings.profile.uploadAvatar')}
            <input type="file" accept="image/*" className="sr-only" disabled={uploading} onChange={(event) => void upload(event.currentTarget)} />
          </label>
        </div>
        <label className="flex flex-col gap-1 text-sm text-(--text-secondary)">
          {t('settings.profile.nickname')}
          <input className={field} value={nickname} maxLength={80} placeholder={t('settings.profile.nicknameFallback')} onChange={(event) => setNickname(event.target.value)} />
        </label>
        <label className="flex flex-col gap-1 text-sm text-(--text-secondary)">
          {t('settings.profile.bio')}
          <textarea className={field} rows={3} value={bio} maxLength={300} placeholder={t('settings.profile.bioPlaceholder')} onChange={(event) => setBio(event.target.value)} />
        </label>
        <button type="submit" className={`${primaryButton} self-start`} disabled={busy}>
          {t('settings.profile.save')}
        </button>
      </form>
      <SignOutDialog busyElsewhere={busy} />
    </SettingsCard>
  );
}

// ---- signed-in devices ----

const deviceIcons: Record<DeviceType, LucideIcon> = { pc: Monitor, web: Globe, android: Smartphone, cli: Terminal };

const familyIcons: Record<ReturnType<typeof platformFamily>, LucideIcon> = { phone: Smartphone, desktop: Monitor, browser: Globe, generic: Monitor };

function LoadState(props: { status: 'loading' | 'error'; loadingLabel: string; onRetry: () => void }) {
  const { t } = useI18n();
  if (props.status === 'error') {
    return (
      <div className="flex items-center gap-3 text-sm">
        <p role="alert" className="text-(--priority-high)">{t('settings.security.partialFailure')}</p>
        <button type="button" className={quietButton} onClick={props.onRetry}>
          {t('settings.security.retry')}
        </button>
      </div>
    );
  }
  return (
    <div aria-busy="true" aria-label={props.loadingLabel} className="flex flex-col gap-2">
      <div className="h-12 animate-pulse rounded-lg bg-(--surface-subtle)" />
      <div className="h-12 animate-pulse rounded-lg bg-(--surface-subtle)" />
    </div>
  );
}

export function SessionsSection({ data, notify }: { data: SecurityData; notify: (text: string) => void }) {
  const { t, intlLocale } = useI18n();
  const confirm = useConfirm();
  const [busy, setBusy] = useState(false);
  const [rowError, setRowError] = useState<{ id: string; text: string } | null>(null);
  const currentId = api.getSessionId();
  const others = Boolean(currentId) && data.sessions.some((session) => session.id !== currentId);
  const ask = (id: string) => {
    setRowError(null);
    confirm.ask(id);
  };

  const revokeOthers = async () => {
    setBusy(true);
    try {
      const count = await data.revokeOtherSessions();
      confirm.cancel();
      notify(t('settings.sessions.revokedOthers', { count }));
    } catch (error) {
      const text = t('settings.sessions.revokeOthersError', { message: describeError(error) });
      setRowError({ id: '*others', text });
      notify(text);
    } finally {
      setBusy(false);
    }
  };

  const remove = async (session: SessionRecord) => {
    setBusy(true);
    const own = session.id === currentId;
    try {
      await api.revokeSession(session.id);
      data.setSessions((list) => list.filter((entry) => entry.id !== session.id));
      confirm.cancel();
      notify(t('settings.sessions.removed'));
      // Removing this device ends the session here and in every other window, keeping local data.
      if (own) await signOutLocally(false, true);
    } catch (error) {
      const text = t('settings.sessions.removeError', { message: describeError(error) });
      setRowError({ id: session.id, text });
      notify(text);
    } finally {
      setBusy(false);
    }
  };

  return (
    <SettingsCard id="settings-sessions" icon={<Monitor className="size-4" />} title={t('settings.sections.sessions')}>
      {data.sessionsStatus !== 'ready' ? (
        <LoadState status={data.sessionsStatus} loadingLabel={t('settings.sessions.loading')} onRetry={data.retrySessions} />
      ) : (
        <div className="flex flex-col gap-3">
          {others ? (
            <div>
              <button type="button" className={dangerButton} onClick={() => ask('*others')} disabled={busy}>
                {t('settings.sessions.revokeOthers')}
              </button>
              {confirm.pendingId === '*others' ? (
                <ConfirmPanel
                  message={t('settings.sessions.revokeOthersPrompt')}
                  confirmLabel={t('settings.sessions.confirmRevokeOthers')}
                  busyLabel={t('settings.sessions.revokingOthers')}
                  busy={busy}
                  onConfirm={() => void revokeOthers()}
                  onCancel={confirm.cancel}
                />
              ) : null}
              {rowError?.id === '*others' ? <p className="mt-1 text-sm text-(--priority-high)">{rowError.text}</p> : null}
            </div>
          ) : null}
          {data.sessions.length === 0 ? <p className="text-sm text-(--text-muted)">{t('settings.sessions.empty')}</p> : null}
          <ul className="flex flex-col gap-2">
            {data.sessions.map((session) => {
              const type = sessionDeviceType(session);
              const Icon = type ? deviceIcons[type] : familyIcons[platformFamily(session.platform)];
              const current = Boolean(currentId) && session.id === currentId;
              return (
                <li key={session.id} className="rounded-lg border border-(--border-hairline) p-3">
                  <div className="flex items-center gap-3">
                    <Icon aria-hidden="true" className="size-5 text-(--text-secondary)" />
                    <div className="flex min-w-0 flex-1 flex-col">
                      <span className="flex flex-wrap items-center gap-2 text-sm text-(--text-primary)">
                        {session.device_name || session.platform || ''}
                        {type ? <span className="rounded bg-(--surface-subtle) px-1.5 text-xs">{t(`settings.sessions.deviceType.${type}` as MessageKey)}</span> : null}
                        {current ? <span className="rounded bg-(--accent-soft) px-1.5 text-xs text-(--accent-strong)">{t('settings.sessions.current')}</span> : null}
                      </span>
                      <span className="text-xs text-(--text-muted)" title={session.last_active_at ?? undefined}>
                        {t('settings.sessions.lastActive', { date: formatSettingsDate(session.last_active_at, intlLocale) })}
                      </span>
                    </div>
                    <button type="button" className={dangerButton} disabled={busy} onClick={() => ask(session.id)}>
                      {t('settings.sessions.remove')}
                    </button>
                  </div>
                  {confirm.pendingId === session.id ? (
                    <ConfirmPanel
                      message={t(current ? 'settings.sessions.removeCurrent' : 'settings.sessions.removeOther')}
                      confirmLabel={t('settings.sessions.confirmRemove')}
                      busyLabel={t('settings.sessions.removing')}
                      busy={busy}
                      onConfirm={() => void remove(session)}
                      onCancel={confirm.cancel}
                    />
                  ) : null}
                  {rowError?.id === session.id ? <p className="mt-1 text-sm text-(--priority-high)">{rowError.text}</p> : null}
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </SettingsCard>
  );
}

// ---- access tokens ----

/** The prefix the server puts before every token's key prefix. */
export const TOKEN_PREFIX = 'tvm_';
const COPIED_MS = 2000;

export function TokensSection({ data, notify }: { data: SecurityData; notify: (text: string) => void }) {
  const { t, intlLocale } = useI18n();
  const confirm = useConfirm();
  const [name, setName] = useState('Tovimar MCP');
  const [creating, setCreating] = useState(false);
  // The full secret lives only here: never in a store, a notice or the list record.
  const [secret, setSecret] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const [copyFailed, setCopyFailed] = useState(false);
  const [revoking, setRevoking] = useState(false);
  const [rowError, setRowError] = useState<{ id: string; text: string } | null>(null);
  const copiedTimer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(copiedTimer.current), []);

  const create = async (event: FormEvent) => {
    event.preventDefault();
    if (creating || !name.trim()) return;
    setCreating(true);
    try {
      const answer = await api.request<TokenRecord & { token?: string }>('/api/v1/auth/pats', {
        method: 'POST',
        json: { name: name.trim(), scopes: ['read', 'write'] },
      });
      const { token, ...record } = answer;
      data.setTokens((list) => [record, ...list.filter((entry) => entry.id !== record.id)]);
      setSecret(typeof token === 'string' ? token : null);
      setCopied(false);
      setCopyFailed(false);
      notify(t('settings.tokens.createdNotice'));
    } catch (error) {
      notify(t('settings.tokens.createError', { message: describeError(error) }));
    } finally {
      setCreating(false);
    }
  };

  const copy = async () => {
    if (!secret) return;
    try {
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(secret);
      setCopyFailed(false);
      setCopied(true);
      window.clearTimeout(copiedTimer.current);
      copiedTimer.current = window.setTimeout(() => setCopied(false), COPIED_MS);
      notify(t('settings.tokens.copiedNotice'));
    } catch {
      setCopyFailed(true);
      notify(t('settings.tokens.clipboardUnavailable'));
    }
  };

  const revoke = async (token: TokenRecord) => {
    setRevoking(true);
    try {
      await api.request(`/api/v1/auth/pats/${encodeURIComponent(token.id)}`, { method: 'DELETE' });
      data.setTokens((list) => list.filter((entry) => entry.id !== token.id));
      confirm.cancel();
      notify(t('settings.tokens.revokedNotice'));
    } catch (error) {
      const text = t('settings.tokens.revokeError', { message: describeError(error) });
      setRowError({ id: token.id, text });
      notify(text);
    } finally {
      setRevoking(false);
    }
  };

  const live = data.tokens.filter((token) => !token.revoked_at);
  return (
    <div className="flex flex-col gap-4">
      <SettingsCard id="settings-tokens-create" icon={<KeyRound className="size-4" />} title={t('settings.tokens.create')}>
        <form onSubmit={(event) => void create(event)} className="flex flex-col gap-2">
          <div className="flex gap-2">
            <input
              aria-label={t('settings.tokens.name')}
              required
              maxLength={120}
              className={field}
              value={name}
              onChange={(event) => setName(event.target.value)}
            />
            <button type="submit" className={`${primaryButton} shrink-0 whitespace-nowrap`} disabled={creating || !name.trim()}>
              {t('settings.tokens.create')}
            </button>
          </div>
          <p className="text-xs text-(--text-muted)">{t('settings.tokens.scopes')}</p>
        </form>
        {secret ? (
          <section role="region" aria-label={t('settings.tokens.new')} className="mt-3 flex flex-col gap-2 rounded-lg border border-(--accent) p-3 text-sm">
            <h4 className="font-semibold text-(--text-primary)">{t('settings.tokens.copyFull')}</h4>
            <p className="text-(--text-secondary)">{t('settings.tokens.onlyOnce')}</p>
            <code className="break-all rounded bg-(--surface-inset) px-2 py-1 font-(family-name:--font-mono) select-all">{secret}</code>
            <div className="flex gap-2">
              <button type="button" className={primaryButton} onClick={() => void copy()}>
                {copied ? t('settings.tokens.copied') : t('settings.tokens.copy')}
              </button>
              <button type="button" className={quietButton} onClick={() => setSecret(null)}>
                {t('settings.tokens.saved')}
              </button>
            </div>
            {copyFailed ? <p role="alert" className="text-(--priority-high)">{t('settings.tokens.copyFailed')}</p> : null}
          </section>
        ) : null}
      </SettingsCard>
      <SettingsCard id="settings-tokens-list" icon={<KeyRound className="size-4" />} title={t('settings.tokens.existing')}>
        {data.tokensStatus !== 'ready' ? (
          <LoadState status={data.tokensStatus} loadingLabel={t('settings.tokens.loading')} onRetry={data.retryTokens} />
        ) : live.length === 0 ? (
          <p className="text-sm text-(--text-muted)">{t('settings.tokens.empty')}</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {live.map((token) => (
              <li key={token.id} className="rounded-lg border border-(--border-hairline) p-3">
                <div className="flex items-center gap-3">
                  <KeyRound aria-hidden="true" className="size-4 text-(--text-secondary)" />
                  <div className="flex min-w-0 flex-1 flex-col gap-1">
                    <span className="flex flex-wrap items-center gap-2 text-sm text-(--text-primary)">
                      {token.name}
                      <code className="font-(family-name:--font-mono) text-xs text-(--text-muted)">{`${TOKEN_PREFIX}${token.key_prefix}_…`}</code>
                    </span>
                    <span className="flex flex-wrap gap-1">
                      {(Array.isArray(token.scopes) ? token.scopes : []).map((scope) => (
                        <span key={scope} className="rounded bg-(--surface-subtle) px-1.5 text-xs">{scope}</span>
                      ))}
                    </span>
                    <span className="text-xs text-(--text-muted)">{t('settings.tokens.createdAt', { date: formatSettingsDate(token.created_at, intlLocale) })}</span>
                  </div>
                  <button
                    type="button"
                    aria-label={t('settings.tokens.revokeNamed', { name: token.name })}
                    title={t('settings.tokens.revoke')}
                    className={quietButton}
                    disabled={revoking}
                    onClick={() => {
                      setRowError(null);
                      confirm.ask(token.id);
                    }}
                  >
                    <Trash2 aria-hidden="true" className="size-4" />
                  </button>
                </div>
                {confirm.pendingId === token.id ? (
                  <ConfirmPanel
                    message={t('settings.tokens.revokeWarning')}
                    confirmLabel={t('settings.tokens.confirmRevoke')}
                    busyLabel={t('settings.tokens.revoking')}
                    busy={revoking}
                    onConfirm={() => void revoke(token)}
                    onCancel={confirm.cancel}
                  />
                ) : null}
                {rowError?.id === token.id ? <p className="mt-1 text-sm text-(--priority-high)">{rowError.text}</p> : null}
              </li>
            ))}
          </ul>
        )}
      </SettingsCard>
    </div>
  );
}
