// The device sections inside the desktop shell: how reminders arrive, and the widget and
// launch-at-login switches, all through shell commands.

import { useEffect, useState, useSyncExternalStore } from 'react';
import { Monitor, Power } from 'lucide-react';
import { getDesktopWidget, getLaunchAtLogin, setLaunchAtLogin, setWidgetOpacity, toggleDesktopWidget } from '../desktop/shellBridge';
import { getReminderWarning, subscribeReminderWarning } from '../desktop/reminderWarning';
import { describeError, savePreferences, usePreferences } from '../domain/taskData';
import { useI18n } from '../i18n';
import { ListboxSelect } from './ListboxSelect';
import { SettingsCard, SettingsSwitch } from './settingsControls';

export function RemindersSection({ notify }: { notify: (text: string) => void }) {
  const { t } = useI18n();
  const preferences = usePreferences() as unknown as Record<string, unknown>;
  const style = preferences.reminderStyle === 'toast' ? 'toast' : 'card';
  const warning = useSyncExternalStore(subscribeReminderWarning, getReminderWarning, getReminderWarning);
  const [busy, setBusy] = useState(false);
  const choose = async (value: string) => {
    setBusy(true);
    try {
      await savePreferences({ reminderStyle: value });
      notify(t(value === 'toast' ? 'settings.reminders.toastSelected' : 'settings.reminders.cardSelected'));
    } catch (error) {
      notify(describeError(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <SettingsCard id="settings-reminder-style" icon={<Monitor className="size-4" />} title={t('settings.reminders.style')}>
      <ListboxSelect
        ariaLabel={t('settings.reminders.style')}
        value={style}
        disabled={busy}
        options={[
          { value: 'card', label: t('settings.reminders.desktopCard') },
          { value: 'toast', label: t('settings.reminders.systemNotification') },
        ]}
        onChange={(value) => void choose(value)}
      />
      {style === 'toast' ? <p className="mt-2 text-sm text-(--text-secondary)">{t('settings.reminders.toastPermission')}</p> : null}
      {warning ? (
        <p role="alert" className="mt-2 text-sm text-(--priority-high)">
          {t('settings.reminders.cardUnavailable', { reason: warning.reason })}
        </p>
      ) : null}
    </SettingsCard>
  );
}

export function LocalSection({ notify }: { notify: (text: string) => void }) {
  const { t } = useI18n();
  const [widget, setWidget] = useState({ visible: false, opacity: 0.86 });
  const [launch, setLaunch] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    getDesktopWidget()
      .then((status) => {
        if (live && status && typeof status === 'object') {
          setWidget((current) => ({
            visible: typeof status.visible === 'boolean' ? status.visible : current.visible,
            opacity: typeof status.opacity === 'number' ? status.opacity : current.opacity,
          }));
        }
      })
      .catch((error: unknown) => live && notify(describeError(error)));
    getLaunchAtLogin()
      .then((enabled) => live && setLaunch(enabled))
      .catch((error: unknown) => live && notify(describeError(error)));
    return () => {
      live = false;
    };
  }, [notify]);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch (error) {
      notify(describeError(error));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <SettingsCard id="settings-widget" icon={<Monitor className="size-4" />} title={t('settings.local.widget')}>
        <SettingsSwitch
          label={t('settings.local.widget')}
          checked={widget.visible}
          disabled={busy}
          onChange={() => void run(async () => {
            const visible = await toggleDesktopWidget();
            setWidget((current) => ({ ...current, visible }));
          })}
        />
        <label className="flex flex-col gap-1 text-sm text-(--text-secondary)">
          <span className="flex justify-between">
            {t('settings.local.widgetOpacity')}
            <span>{Math.round(widget.opacity * 100)}%</span>
          </span>
          <input
            type="range"
            min={0.35}
            max={1}
            step={0.01}
            value={widget.opacity}
            onChange={(event) => {
              const opacity = Number(event.target.value);
              setWidget((current) => ({ ...current, opacity }));
              setWidgetOpacity(opacity).catch((error: unknown) => notify(describeError(error)));
            }}
          />
        </label>
      </SettingsCard>
      <SettingsCard id="settings-startup" icon={<Power className="size-4" />} title={t('settings.local.startup')}>
        <SettingsSwitch
          label={t('settings.local.launchAtLogin')}
          checked={launch}
          disabled={busy}
          onChange={(enabled) => void run(async () => {
            await setLaunchAtLogin(enabled);
            setLaunch(enabled);
          })}
        />
      </SettingsCard>
    </div>
  );
}
