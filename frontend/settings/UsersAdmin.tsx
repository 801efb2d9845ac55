// Administration: the users, with their roles and account states.

import { useState } from 'react';
import { UsersRound } from 'lucide-react';
import { api } from '../data/apiClient';
import { describeError } from '../data/errorTexts';
import { useI18n, type MessageKey } from '../i18n';
import {
  userActionKey,
  userConfirmKey,
  userDisplayName,
  userPatch,
  userRowRules,
  type AdminUserRecord,
  type UserFlag,
} from './adminRules';
import { formatSettingsDate, SettingsCard, useConfirm } from './settingsControls';
import type { CurrentUser } from './useSettingsData';
import { ADMIN_BASE, Badge, clearedFor, ListBody, quietButton, RowFooter, rowBox, useAdminList, type RowError } from './adminParts';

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
