// Account: personal access tokens, made (shown once), listed and revoked.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { KeyRound, Trash2 } from 'lucide-react';
import { api } from '../data/apiClient';
import { describeError } from '../data/errorTexts';
import { useI18n } from '../i18n';
import { ConfirmPanel, formatSettingsDate, SettingsCard, useConfirm } from './settingsControls';
import type { SecurityData, TokenRecord } from './useSettingsData';
import { field, LoadState, primaryButton, quietButton } from './accountParts';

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
