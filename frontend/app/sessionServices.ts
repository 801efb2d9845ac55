// The per-session services of the main window, one row each: its name and a start that takes
// the session and returns the stop. A session here is one state of the sign-in gate, so the
// table also runs while nobody is signed in; a service with nothing to do then starts nothing.

import { syncCustomTheme, syncLanguagePreference } from '../data/accountReconciliation';
import { api } from '../data/apiClient';
import { startAttachmentUploadQueue } from '../data/attachmentUploads';
import { db } from '../data/localDatabase';
import { flushPendingPreferences, reloadPreferences, shownPreferences, subscribePreferences } from '../data/preferencesStore';
import { installSessionHandler } from '../data/sessionLifecycle';
import { activeSyncEngine } from '../data/syncEngine';
import { loadProfile } from '../data/userProfile';
import { isDesktopShell, onDesktopTaskReminderOpen } from '../desktop/shellBridge';
import { platform } from '../ground/platform';
import { useAppearanceStore } from '../theme/appearanceStore';
import { requestTaskOpen } from '../views/shell/taskOpenRequests';

/** The gate's state: the workspace and the user, both "" while signed out. */
export interface Session {
  workspaceKey: string;
  userId: string;
}

export interface SessionService {
  name: string;
  start(session: Session): () => void;
}

const nothing = (): void => undefined;

/** A start that runs only while someone is signed in. */
function signedIn(start: (userId: string) => () => void): (session: Session) => () => void {
  return ({ userId }) => (userId ? start(userId) : nothing);
}

export const sessionServices: readonly SessionService[] = [
  {
    // Claims the local caches for the user, then runs the engine and the account's palette and
    // language loops; it follows every change of the stored session (a refreshed token too).
    name: 'synchronisation',
    start: () =>
      installSessionHandler({
        syncCustomTheme: (scope) => syncCustomTheme(api, scope),
        syncLanguagePreference: (scope) => syncLanguagePreference(api, scope),
      }),
  },
  {
    // The widget feed and the reminders; signed out, it clears what the last user left.
    // Loaded on the first start, in a chunk of its own.
    name: 'widget and reminder loop',
    start: ({ userId }) => {
      let stopped = false;
      let stop: (() => void) | null = null;
      void import('../desktop/widgetAndReminderLoop').then(
        (runtime) => {
          if (!stopped) stop = runtime.startWidgetAndReminderLoop(userId);
        },
        (error: unknown) => console.error('Tovimar widget or reminder update failed', error),
      );
      return () => {
        stopped = true;
        stop?.();
      };
    },
  },
  {
    // The synced preferences set the theme and the sleep mode.
    name: 'account appearance',
    start: signedIn((userId) =>
      subscribePreferences(() => {
        const record = shownPreferences(userId);
        if (record) useAppearanceStore.getState().applyAppearancePreferences(record);
      }),
    ),
  },
  {
    name: 'profile and announced preferences',
    start: signedIn((userId) => {
      loadProfile().catch(() => undefined);
      return activeSyncEngine.subscribeEvents((event) => {
        if (event.type === 'preferences_updated') reloadPreferences(userId).catch(() => undefined);
      });
    }),
  },
  {
    // Preference changes saved offline are sent at the start and whenever the device is back online.
    name: 'preference flush',
    start: signedIn((userId) => {
      const flush = (): void => {
        flushPendingPreferences(userId).catch(() => undefined);
      };
      flush();
      const events = platform().windowEvents();
      events?.addEventListener('online', flush);
      return () => events?.removeEventListener('online', flush);
    }),
  },
  {
    name: 'attachment upload queue',
    start: signedIn((userId) => startAttachmentUploadQueue(db, api, activeSyncEngine, userId)),
  },
  {
    // A reminder opens its task: the payload only selects a task, it never builds a route.
    name: 'reminder navigation',
    start: signedIn(() => {
      if (!isDesktopShell()) return nothing;
      let unlisten: (() => void | Promise<void>) | null = null;
      let live = true;
      onDesktopTaskReminderOpen((taskId) => {
        if (typeof taskId === 'string' && taskId) requestTaskOpen(taskId);
      })
        .then((stop) => {
          if (live) unlisten = stop;
          else void stop();
        })
        .catch((error: unknown) => console.error('Tovimar reminder navigation listener failed', error));
      return () => {
        live = false;
        if (unlisten) void unlisten();
      };
    }),
  },
];

/** Starts every service for the session; the stop ends them in the reverse order. */
export function startServices(session: Session, services: readonly SessionService[] = sessionServices): () => void {
  const stops: (() => void)[] = [];
  for (const service of services) {
    try {
      stops.push(service.start(session));
    } catch (error) {
      console.error(`Tovimar session service "${service.name}" failed to start`, error);
    }
  }
  return () => {
    for (const stop of stops.reverse()) stop();
  };
}
