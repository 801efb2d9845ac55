// The server's announcements: their shape, and the active ones fetched once per shell without
// the session (the sign-in screen finds them in the server's configuration).

import { useEffect, useState } from 'react';
import { api } from './apiClient';

export interface Announcement {
  id: string;
  title: string;
  message?: string;
  level: string;
  dismissible: boolean;
}

/** The answer when it is an array of objects that each carry a text id; otherwise nothing. */
export function readAnnouncements(answer: unknown): Announcement[] {
  if (!Array.isArray(answer)) return [];
  const valid = answer.every(
    (item) => typeof item === 'object' && item !== null && !Array.isArray(item) && typeof (item as { id?: unknown }).id === 'string',
  );
  if (!valid) return [];
  return answer.map((item: Record<string, unknown>) => ({
    id: item.id as string,
    title: typeof item.title === 'string' ? item.title : '',
    ...(typeof item.message === 'string' ? { message: item.message } : {}),
    level: typeof item.level === 'string' ? item.level : 'info',
    dismissible: item.dismissible === true,
  }));
}

export function useAnnouncements(): Announcement[] {
  const [list, setList] = useState<Announcement[]>([]);
  useEffect(() => {
    const controller = new AbortController();
    api
      .request<unknown>('/api/v1/announcements/active', { auth: false, cache: 'no-store', signal: controller.signal })
      .then((answer) => {
        if (!controller.signal.aborted) setList(readAnnouncements(answer));
      })
      .catch(() => undefined);
    return () => controller.abort();
  }, []);
  return list;
}
