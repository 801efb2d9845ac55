// The signed-in person as the shell shows them: name, greeting and avatar, and the avatar's
// writes (a local copy for the next start, and the preference that syncs it).

import { useState } from 'react';
import { useEntityRecords } from '../../data/entityAccess';
import { savePreferences } from '../../data/preferencesStore';
import { saveProfile } from '../../data/userProfile';
import { useI18n } from '../../i18n';
import { resizeAvatar } from '../../settings/avatar';
import { greetingFor } from './greeting';
import { useAvatar, writeLocalAvatar } from './useAvatar';

export function useShellProfile(userId: string, prefs: Record<string, unknown>, now: Date, report: (error: unknown) => void) {
  const { t } = useI18n();
  const profile = useEntityRecords('userProfile')[0];
  const [avatarVersion, setAvatarVersion] = useState(0);
  const displayName = profile?.nickname?.trim() || t('app.friend');
  const greeting = greetingFor(now.getHours(), displayName);
  const avatar = useAvatar(userId, prefs.avatarDataUrl, profile?.avatarFileId ?? null, avatarVersion);

  const storeAvatar = async (file: File): Promise<void> => {
    const dataUrl = await resizeAvatar(file);
    writeLocalAvatar(userId, dataUrl);
    setAvatarVersion((v) => v + 1);
    await savePreferences({ avatarDataUrl: dataUrl });
  };
  const resetAvatar = async (): Promise<void> => {
    try {
      writeLocalAvatar(userId, null);
      setAvatarVersion((v) => v + 1);
      await savePreferences({ avatarDataUrl: null });
      if (profile?.avatarFileId) await saveProfile({ avatarFileId: null });
    } catch (error) {
      report(error);
    }
  };
  return { profile, displayName, greeting, avatar, storeAvatar, resetAvatar };
}

export type ShellProfile = ReturnType<typeof useShellProfile>;
