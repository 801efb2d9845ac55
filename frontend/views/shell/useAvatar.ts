// The avatar shown for the user: the synced picture, else this device's copy, else the server
// file of the profile, else the product logo.

import { useEffect, useState } from 'react';
import { api } from '../../data/apiClient';
import { platform } from '../../ground/platform';
import { isAvatarDataUrl } from '../../settings/avatar';

export const AVATAR_KEY_PREFIX = 'tovimar-avatar:';
export const LOGO_URL = '/icons/tovimar-logo.svg';

export function readLocalAvatar(userId: string): string | null {
  try {
    const value = platform().localStorage()?.getItem(`${AVATAR_KEY_PREFIX}${userId}`) ?? null;
    return isAvatarDataUrl(value) ? value : null;
  } catch {
    return null;
  }
}

export function writeLocalAvatar(userId: string, dataUrl: string | null): void {
  try {
    const storage = platform().localStorage();
    if (dataUrl) storage?.setItem(`${AVATAR_KEY_PREFIX}${userId}`, dataUrl);
    else storage?.removeItem(`${AVATAR_KEY_PREFIX}${userId}`);
  } catch {
    // Storage unavailable: the synced preference still carries the picture.
  }
}

/** The server picture of a profile as an object address, released when the file changes or the shell goes. */
function useServerAvatar(fileId: string | null): string | null {
  const [state, setState] = useState<{ fileId: string; url: string } | null>(null);
  useEffect(() => {
    if (!fileId) return undefined;
    let live = true;
    let url: string | null = null;
    api
      .requestBlob(`/files/${encodeURIComponent(fileId)}`)
      .then((blob) => {
        if (!live || !blob.type.startsWith('image/')) return;
        url = URL.createObjectURL(blob);
        setState({ fileId, url });
      })
      .catch(() => undefined);
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [fileId]);
  return state && state.fileId === fileId ? state.url : null;
}

export function useAvatar(userId: string, preference: unknown, fileId: string | null, localVersion: number): { url: string; custom: boolean } {
  const server = useServerAvatar(fileId);
  if (isAvatarDataUrl(preference)) return { url: preference, custom: true };
  void localVersion;
  const local = userId ? readLocalAvatar(userId) : null;
  if (local) return { url: local, custom: true };
  if (server) return { url: server, custom: true };
  return { url: LOGO_URL, custom: false };
}
