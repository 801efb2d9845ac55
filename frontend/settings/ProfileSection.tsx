// Account: the profile (avatar, name, e-mail, password) and signing out.

import { useState, type FormEvent } from 'react';
import { UserRound } from 'lucide-react';
import { api } from '../data/apiClient';
import { countPendingChanges, drainPendingChanges, signOut } from '../data/sessionLifecycle';
import { describeError } from '../data/errorTexts';
import { saveProfile } from '../data/userProfile';
import { useEntityRecords } from '../data/entityAccess';
import { useI18n } from '../i18n';
import { Avatar } from './Avatar';
import { SettingsCard } from './settingsControls';
import { dangerButton, field, primaryButton, quietButton } from './accountParts';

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
