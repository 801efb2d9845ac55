// The device sections inside the desktop shell: how reminders arrive, and the widget and
// launch-at-login switches, all through shell commands; and the about section with the
// versions and the check for a newer desktop release.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { Download, Info, Monitor, Power } from 'lucide-react';
import { api } from '../data/apiClient';
import { clientVersion, compareVersions, requestLatestAppRelease, updatePlatform, withoutV, type AppRelease } from '../desktop/appRelease';
import { openReleaseDownload } from '../desktop/trustedRelease';
import { useVersionCheck } from '../desktop/useVersionCheck';
import { serverLabel, versionHint } from '../desktop/versionCheck';
import { getDesktopWidget, getLaunchAtLogin, setLaunchAtLogin, setWidgetOpacity, toggleDesktopWidget } from '../desktop/shellBridge';
import { getReminderWarning, subscribeReminderWarning } from '../desktop/reminderWarning';
import { describeError } from '../data/errorTexts';
import { savePreferences, usePreferences } from '../data/preferencesStore';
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
            className="w-full accent-(--accent)"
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

const primaryButton = 'rounded-lg bg-(--accent) px-3 py-1.5 text-sm text-(--on-accent) disabled:opacity-60';
const quietButton = 'rounded-lg border border-(--border-strong) px-3 py-1.5 text-sm text-(--text-primary) hover:bg-(--surface-hover) disabled:opacity-60';

/** What the last check found: nothing newer, or that the server could not be asked. */
type CheckOutcome = { kind: 'upToDate' } | { kind: 'failed'; message: string } | null;

export function AboutSection({ notify, onUpdateFound }: { notify: (text: string) => void; onUpdateFound: (version: string | null) => void }) {
  const { t } = useI18n();
  const versions = useVersionCheck(true, true);
  const [checking, setChecking] = useState(false);
  const [outcome, setOutcome] = useState<CheckOutcome>(null);
  const [release, setRelease] = useState<AppRelease | null>(null);
  const [opening, setOpening] = useState(false);
  const running = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const check = async () => {
    if (running.current) return;
    running.current = true;
    setChecking(true);
    setOutcome(null);
    try {
      await versions.refresh();
      // A server that cannot be asked is reported as such, never as "up to date".
      const latest = await requestLatestAppRelease(api.getConfiguredBaseUrl(), updatePlatform);
      if (!mounted.current) return;
      if (latest && compareVersions(latest.version, clientVersion) > 0) {
        const version = withoutV(latest.version);
        setRelease(latest);
        onUpdateFound(version);
        notify(t('settings.about.updateFound', { version }));
      } else {
        setRelease(null);
        onUpdateFound(null);
        setOutcome({ kind: 'upToDate' });
      }
    } catch (error) {
      const message = describeError(error);
      if (mounted.current) setOutcome({ kind: 'failed', message });
      notify(t('settings.about.checkError', { message }));
    } finally {
      running.current = false;
      if (mounted.current) setChecking(false);
    }
  };

  const download = async (target: AppRelease) => {
    setOpening(true);
    try {
      notify((await openReleaseDownload(target)).message);
    } catch (error) {
      notify(t('settings.about.downloadError', { message: describeError(error) }));
    } finally {
      if (mounted.current) setOpening(false);
    }
  };

  const later = () => {
    setRelease(null);
    onUpdateFound(null);
  };

  const result = versions.result;
  const server = result ? serverLabel(result) : null;
  const hint = result ? versionHint(result) : null;
  return (
    <SettingsCard id="settings-about" icon={<Info className="size-4" />} title={t('settings.sections.about')}>
      <div className="flex flex-wrap items-center gap-x-3 gap-y-2 text-sm">
        <span className="text-(--text-primary)">{t('settings.about.currentVersion', { version: clientVersion })}</span>
        {server ? <span className="rounded bg-(--surface-subtle) px-1.5 text-xs text-(--text-secondary)">{server}</span> : null}
        <button type="button" className={`${quietButton} ml-auto`} disabled={checking} onClick={() => void check()}>
          {checking ? t('settings.about.checking') : t('settings.about.check')}
        </button>
      </div>
      {outcome?.kind === 'upToDate' ? (
        <p role="status" className="mt-2 text-sm text-(--text-secondary)">{t('settings.about.upToDate', { version: clientVersion })}</p>
      ) : null}
      {outcome?.kind === 'failed' ? (
        <p role="alert" className="mt-2 text-sm text-(--priority-high)">{t('settings.about.checkError', { message: outcome.message })}</p>
      ) : null}
      {hint?.state === 'client-ahead' ? <p className="mt-2 text-sm text-(--text-secondary)">{hint.message}</p> : null}
      {release ? (
        <section
          aria-labelledby="settings-about-update"
          className="mt-3 flex flex-col gap-2 rounded-lg border border-(--accent) p-3 text-sm"
        >
          <h4 id="settings-about-update" className="font-semibold text-(--text-primary)">
            {t('settings.about.updateFound', { version: withoutV(release.version) })}
          </h4>
          {release.notes ? <p className="whitespace-pre-line text-(--text-secondary)">{release.notes}</p> : null}
          <div className="flex flex-wrap gap-2">
            <button type="button" className={`${primaryButton} flex items-center gap-1.5`} disabled={opening} onClick={() => void download(release)}>
              <Download aria-hidden="true" className="size-4" />
              {opening ? t('settings.updater.opening') : t('app.update.download')}
            </button>
            <button type="button" className="rounded-lg px-3 py-1.5 text-sm text-(--text-secondary) hover:bg-(--surface-hover)" onClick={later}>
              {t('settings.about.later')}
            </button>
          </div>
        </section>
      ) : null}
    </SettingsCard>
  );
}
