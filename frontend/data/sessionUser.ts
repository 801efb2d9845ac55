// The signed-in user as the views and the data writes see it.

import { useSyncExternalStore } from 'react';
import { translate, type MessageKey } from '../i18n';
import { api } from './apiClient';

/** The signed-in user's id; throws the text of `loginKey` while nobody is signed in. */
export function signedInUser(loginKey: MessageKey): string {
  const userId = api.getUserId();
  if (!userId) throw new Error(translate(loginKey));
  return userId;
}

const subscribeUser = (onChange: () => void): (() => void) => api.subscribeSession(() => onChange());
const readUser = (): string => api.getUserId() ?? '';

export function useCurrentUserId(): string {
  return useSyncExternalStore(subscribeUser, readUser, readUser);
}
