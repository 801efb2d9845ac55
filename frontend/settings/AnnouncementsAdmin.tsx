// Administration: announcements, written, scheduled and withdrawn.

import { useState, type FormEvent } from 'react';
import { ChevronDown, Megaphone, Trash2 } from 'lucide-react';
import { api } from '../data/apiClient';
import { describeError } from '../data/errorTexts';
import { useI18n, type MessageKey } from '../i18n';
import {
  announcementBody,
  announcementLevels,
  announcementWindow,
  levelTone,
  type AnnouncementLevel,
  type AnnouncementRecord,
  } from './adminRules';
import { formatSettingsDate, SettingsCard, SettingsSwitch, useConfirm } from './settingsControls';
import { ADMIN_BASE, AskButton, Badge, clearedFor, field, fieldLabel, ListBody, RowFooter, rowBox, SubmitButton, useAdminList, useBusyRows, type RowError } from './adminParts';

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
