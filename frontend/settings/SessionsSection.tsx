// Account: the signed-in devices, each with its kind, place and last use, signed out one by one or all at once.

import { useState } from 'react';
import { Globe, Monitor, Smartphone, Terminal, type LucideIcon } from 'lucide-react';
import { api } from '../data/apiClient';
import { signOutLocally } from '../data/sessionLifecycle';
import { describeError } from '../data/errorTexts';
import { useI18n, type MessageKey } from '../i18n';
import { ConfirmPanel, formatSettingsDate, SettingsCard, useConfirm } from './settingsControls';
import { platformFamily, sessionDeviceType, type DeviceType } from './sessionDevices';
import type { SecurityData, SessionRecord } from './useSettingsData';
import { dangerButton, LoadState } from './accountParts';

const deviceIcons: Record<DeviceType, LucideIcon> = { pc: Monitor, web: Globe, android: Smartphone, cli: Terminal };

const familyIcons: Record<ReturnType<typeof platformFamily>, LucideIcon> = { phone: Smartphone, desktop: Monitor, browser: Globe, generic: Monitor };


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
