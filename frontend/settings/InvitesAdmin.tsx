// Administration: invite codes, made, listed, copied and revoked.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Ban, Ticket } from 'lucide-react';
import { api } from '../data/apiClient';
import { describeError } from '../data/errorTexts';
import { useI18n, type MessageKey } from '../i18n';
import {
  inviteBody,
  inviteLink,
  inviteTone,
  isValidMaxUses,
  type InviteRecord,
  } from './adminRules';
import { formatSettingsDate, SettingsCard, useConfirm } from './settingsControls';
import { ADMIN_BASE, AskButton, Badge, clearedFor, COPIED_MS, field, fieldLabel, ListBody, quietButton, RowFooter, rowBox, SubmitButton, useAdminList, useBusyRows, type RowError } from './adminParts';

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
