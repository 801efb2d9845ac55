// The preference sections: appearance (language, theme and custom palette, haptics, week view and
// calendar wheel, focus timer) and navigation (start page, pinned and ordered navigation items).

import { useState, useSyncExternalStore, type FormEvent, type KeyboardEvent } from 'react';
import { ArrowDown, ArrowUp, Globe, LayoutList, Monitor, MoonStar, Pin, Sun, Timer, Activity } from 'lucide-react';
import { describeError } from '../data/errorTexts';
import { savePreferences, usePreferences } from '../data/preferencesStore';
import { useI18n, type LanguagePreference, type MessageKey } from '../i18n';
import { useAppearanceStore, useResolvedTheme, type ThemeMode } from '../theme/appearanceStore';
import { readWheelDirection, setWheelDirection, subscribeWheelDirection } from '../data/devicePreferences';
import { setHapticsEnabled, useHapticsEnabled } from '../data/devicePreferences';
import { ListboxSelect } from './ListboxSelect';
import {
  defaultNavigationPrefs,
  homePageChoices,
  MAX_PINNED,
  MIN_PINNED,
  moveNavItem,
  normalizeNavigationPrefs,
  togglePinnedNavItem,
  useNavigationPrefs,
  writeNavigationMirror,
  type HomePage,
  type NavigationPrefs,
} from '../data/navigationPrefs';
import { PaletteEditor } from './PaletteEditor';
import { homePageLabel } from './preferenceSummaries';
import { SettingsCard, SettingsSwitch } from './settingsControls';

const pressed = (on: boolean) =>
  `flex items-center gap-2 rounded-lg border px-3 py-1.5 text-sm ${on ? 'border-(--accent) bg-(--accent-soft) text-(--accent-strong)' : 'border-(--border-strong) text-(--text-primary)'}`;
const primaryButton = 'rounded-lg bg-(--accent) px-3 py-1.5 text-sm text-(--on-accent) disabled:opacity-60';
const field = 'w-24 rounded-lg border border-(--border-strong) bg-(--surface) px-2 py-1 text-sm text-(--text-primary)';

/** Saves a preference patch with busy state and the section's notices. */
function useSave(notify: (text: string) => void, saved: MessageKey, failed: MessageKey) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const save = async (patch: Record<string, unknown>) => {
    setBusy(true);
    try {
      await savePreferences(patch);
      notify(t(saved));
    } catch (error) {
      notify(t(failed, { message: describeError(error) }));
    } finally {
      setBusy(false);
    }
  };
  return { busy, save };
}

export const timerFields = [
  { key: 'defaultPomodoroMin', label: 'settings.appearance.focusMin', min: 5, max: 120, step: 5, fallback: 25 },
  { key: 'defaultShortBreakMin', label: 'settings.appearance.shortMin', min: 1, max: 30, step: 1, fallback: 5 },
  { key: 'defaultLongBreakMin', label: 'settings.appearance.longMin', min: 1, max: 60, step: 1, fallback: 15 },
  { key: 'defaultLongBreakEvery', label: 'settings.appearance.longEvery', min: 2, max: 8, step: 1, fallback: 4 },
] as const;

/** Whether a typed timer value is a whole number within its range (the field's step is only a hint). */
export function validTimerValue(text: string, min: number, max: number): boolean {
  if (!/^\s*\d+\s*$/.test(text)) return false;
  const value = Number(text);
  return value >= min && value <= max;
}

const opacityKeys = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown']);

export function AppearanceSection({ notify }: { notify: (text: string) => void }) {
  const { t, preference, setLanguage } = useI18n();
  const preferences = usePreferences() as unknown as Record<string, unknown>;
  const theme = useAppearanceStore((state) => state.theme);
  const setTheme = useAppearanceStore((state) => state.setTheme);
  const resolved = useResolvedTheme();
  const { busy, save } = useSave(notify, 'settings.appearance.saved', 'settings.appearance.saveFailed');
  const haptics = useHapticsEnabled();
  const wheelDirection = useSyncExternalStore(subscribeWheelDirection, readWheelDirection, readWheelDirection);

  // The week-view and timer controls take the stored values again whenever those change.
  const storedOpacity = Math.round(Number(preferences.weekViewOpacity ?? 0.68) * 100);
  const storedTimer = timerFields.map((entry) => String(preferences[entry.key] ?? entry.fallback)).join(',');
  const [seen, setSeen] = useState({ storedOpacity, storedTimer });
  const [opacity, setOpacity] = useState(storedOpacity);
  const [timer, setTimer] = useState(storedTimer.split(','));
  if (seen.storedOpacity !== storedOpacity || seen.storedTimer !== storedTimer) {
    setSeen({ storedOpacity, storedTimer });
    setOpacity(storedOpacity);
    setTimer(storedTimer.split(','));
  }

  const languages: { value: LanguagePreference; label: MessageKey }[] = [
    { value: 'system', label: 'settings.language.system' },
    { value: 'zh-CN', label: 'settings.language.zh' },
    { value: 'en-US', label: 'settings.language.en' },
  ];
  const themes: { value: ThemeMode; label: MessageKey; Icon: typeof Sun }[] = [
    { value: 'system', label: 'settings.appearance.themeSystem', Icon: Monitor },
    { value: 'light', label: 'settings.appearance.themeLight', Icon: Sun },
    { value: 'dark', label: 'settings.appearance.themeDark', Icon: MoonStar },
  ];
  const timerValid = timerFields.every((entry, index) => validTimerValue(timer[index] ?? '', entry.min, entry.max));
  const saveOpacity = () => void save({ weekViewOpacity: opacity / 100 });
  const saveTimer = (event: FormEvent) => {
    event.preventDefault();
    if (!timerValid) return;
    void save(Object.fromEntries(timerFields.map((entry, index) => [entry.key, Number(timer[index])])));
  };

  return (
    <div className="flex flex-col gap-4">
      <SettingsCard id="settings-language" icon={<Globe className="size-4" />} title={t('settings.language.title')}>
        <div className="flex flex-wrap gap-2">
          {languages.map((entry) => (
            <button
              key={entry.value}
              type="button"
              lang={entry.value === 'en-US' ? 'en-US' : undefined}
              aria-pressed={preference === entry.value}
              className={pressed(preference === entry.value)}
              onClick={() => setLanguage(entry.value)}
            >
              {t(entry.label)}
            </button>
          ))}
        </div>
      </SettingsCard>
      <SettingsCard id="settings-appearance" icon={<Sun className="size-4" />} title={t('settings.appearance.title')}>
        <p className="mb-2 text-sm text-(--text-secondary)">{t('settings.appearance.theme')}</p>
        <div className="flex flex-wrap gap-2">
          {themes.map(({ value, label, Icon }) => (
            <button
              key={value}
              type="button"
              aria-pressed={theme === value}
              disabled={busy}
              title={value === 'system' ? t('settings.appearance.currentTheme', { theme: t(resolved === 'dark' ? 'settings.appearance.themeDark' : 'settings.appearance.themeLight') }) : undefined}
              className={pressed(theme === value)}
              onClick={() => {
                setTheme(value);
                void save({ theme: value });
              }}
            >
              <Icon aria-hidden="true" className="size-4" />
              {t(label)}
            </button>
          ))}
        </div>
        <PaletteEditor mode={resolved} notify={notify} />
        <div className="mt-3 border-t border-(--border-hairline) pt-1">
          <SettingsSwitch label={t('settings.appearance.haptics')} checked={haptics} onChange={setHapticsEnabled} />
        </div>
      </SettingsCard>
      <SettingsCard id="settings-week" icon={<Activity className="size-4" />} title={t('settings.appearance.week')}>
        <label className="flex flex-col gap-1 text-sm text-(--text-secondary)">
          <span className="flex justify-between">
            {t('settings.appearance.opacity')}
            <span>{opacity}%</span>
          </span>
          <input
            type="range"
            min={20}
            max={100}
            step={5}
            value={opacity}
            disabled={busy}
            className="w-full accent-(--accent)"
            onChange={(event) => setOpacity(Number(event.target.value))}
            onPointerUp={saveOpacity}
            onKeyUp={(event: KeyboardEvent<HTMLInputElement>) => opacityKeys.has(event.key) && saveOpacity()}
          />
        </label>
        <div className="mt-3 flex items-center justify-between gap-3 text-sm text-(--text-secondary)">
          <span id="settings-block-color">{t('settings.appearance.blockColor')}</span>
          <ListboxSelect
            ariaLabel={t('settings.appearance.blockColor')}
            value={String(preferences.weekColorMode ?? 'tag')}
            disabled={busy}
            options={[
              { value: 'tag', label: t('settings.appearance.colorByTag') },
              { value: 'project', label: t('settings.appearance.colorByList') },
              { value: 'priority', label: t('settings.appearance.colorByPriority') },
            ]}
            onChange={(value) => void save({ weekColorMode: value })}
          />
        </div>
        <div className="mt-3 flex items-center justify-between gap-3 text-sm text-(--text-secondary)">
          <span>{t('settings.appearance.wheel')}</span>
          <ListboxSelect
            ariaLabel={t('settings.appearance.wheel')}
            value={wheelDirection}
            options={[
              { value: 'default', label: t('calendar.wheelDefault') },
              { value: 'reversed', label: t('calendar.wheelReverse') },
            ]}
            onChange={setWheelDirection}
          />
        </div>
      </SettingsCard>
      <SettingsCard id="settings-pomodoro" icon={<Timer className="size-4" />} title={t('settings.appearance.pomodoro')}>
        <form onSubmit={saveTimer} className="flex flex-col gap-2">
          {timerFields.map((entry, index) => (
            <label key={entry.key} className="flex items-center justify-between gap-3 text-sm text-(--text-secondary)">
              {t(entry.label)}
              <input
                type="number"
                className={field}
                min={entry.min}
                max={entry.max}
                step={entry.step}
                value={timer[index] ?? ''}
                onChange={(event) => setTimer((values) => values.map((value, at) => (at === index ? event.target.value : value)))}
              />
            </label>
          ))}
          <button type="submit" className={`${primaryButton} self-start`} disabled={busy || !timerValid}>
            {t('settings.appearance.saveFocus')}
          </button>
        </form>
      </SettingsCard>
    </div>
  );
}

export function NavigationSection({ notify }: { notify: (text: string) => void }) {
  const { t } = useI18n();
  const prefs = useNavigationPrefs();
  const { busy, save } = useSave(notify, 'settings.navigation.synced', 'settings.navigation.saveError');
  const store = (changed: NavigationPrefs) => {
    // Pinned items are kept in navigation order, also after a move.
    const next = normalizeNavigationPrefs({ homePage: changed.homePage, navOrder: changed.order, navPinned: changed.pinned });
    // The mirror first, so the shell follows at once even when the save fails.
    writeNavigationMirror(next);
    void save({ homePage: next.homePage, navOrder: next.order, navPinned: next.pinned });
  };
  const homeLabel = (id: HomePage): string => t(homePageLabel(id));

  return (
    <div className="flex flex-col gap-4">
      <SettingsCard id="settings-home" icon={<LayoutList className="size-4" />} title={t('settings.navigation.home')}>
        <div className="flex items-center justify-between gap-3 text-sm text-(--text-secondary)">
          <span>{t('settings.navigation.homeAtStartup')}</span>
          <ListboxSelect
            ariaLabel={t('settings.navigation.homeAtStartup')}
            value={prefs.homePage}
            disabled={busy}
            options={homePageChoices.map((id) => ({ value: id, label: homeLabel(id) }))}
            onChange={(value) => store({ ...prefs, homePage: value as HomePage })}
          />
        </div>
      </SettingsCard>
      <SettingsCard id="settings-bottom-nav" icon={<Pin className="size-4" />} title={t('settings.navigation.bottomNav')}>
        <p className="mb-2 text-sm text-(--text-secondary)">{t('settings.navigation.pinDescription', { min: MIN_PINNED, max: MAX_PINNED })}</p>
        <ul className="flex flex-col gap-1">
          {prefs.order.map((id, index) => {
            const name = t(`views.nav.${id}` as MessageKey);
            const isPinned = prefs.pinned.includes(id);
            const locked = isPinned ? prefs.pinned.length <= MIN_PINNED : prefs.pinned.length >= MAX_PINNED;
            return (
              <li key={id} className="flex items-center gap-2 rounded-lg px-2 py-1 text-sm text-(--text-primary)">
                <span className="flex-1">{name}</span>
                <button
                  type="button"
                  aria-pressed={isPinned}
                  disabled={busy || locked}
                  className={pressed(isPinned)}
                  onClick={() => store({ ...prefs, pinned: togglePinnedNavItem(prefs.pinned, prefs.order, id) })}
                >
                  {t(isPinned ? 'settings.navigation.pinned' : 'settings.navigation.pin')}
                </button>
                <button type="button" aria-label={t('settings.navigation.moveUp', { name })} disabled={busy || index === 0} className="rounded p-1 disabled:opacity-40" onClick={() => store({ ...prefs, order: moveNavItem(prefs.order, id, -1) })}>
                  <ArrowUp aria-hidden="true" className="size-4" />
                </button>
                <button type="button" aria-label={t('settings.navigation.moveDown', { name })} disabled={busy || index === prefs.order.length - 1} className="rounded p-1 disabled:opacity-40" onClick={() => store({ ...prefs, order: moveNavItem(prefs.order, id, 1) })}>
                  <ArrowDown aria-hidden="true" className="size-4" />
                </button>
              </li>
            );
          })}
        </ul>
        <button type="button" disabled={busy} className="mt-3 rounded-lg px-3 py-1.5 text-sm text-(--accent)" onClick={() => store({ ...defaultNavigationPrefs, order: [...defaultNavigationPrefs.order], pinned: [...defaultNavigationPrefs.pinned] })}>
          {t('settings.navigation.reset')}
        </button>
      </SettingsCard>
    </div>
  );
}
