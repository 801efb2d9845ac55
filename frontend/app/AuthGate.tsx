// The main window's root: the sign-in screen while nobody is signed in, the application shell
// (built afresh for every workspace) while a session exists, and the session's services started
// for each state of the two.
import { lazy, Suspense, useEffect, useState, useSyncExternalStore } from 'react';
import { api } from '../data/apiClient';
import { useI18n } from '../i18n';
import { ThemeProvider } from '../theme/ThemeProvider';
import { completeOidcReturn, useOidcReturn } from '../settings/oidc';
import { OidcStatus } from '../settings/OidcSignIn';
import { SignInScreen } from '../settings/SignInScreen';
import { startSession } from './startSession';

// The signed-in pages load only once someone is signed in.
const AppShell = lazy(() => import('../views/shell/AppShell').then((m) => ({ default: m.AppShell })));

const subscribe = (onChange: () => void): (() => void) => api.subscribeSession(() => onChange());
const readWorkspaceKey = (): string => api.getWorkspaceKey();
const readUserId = (): string => api.getUserId() ?? '';

type RevocationModule = typeof import('../data/sessionLifecycle');

/** The forced-revocation flag; its module (with the data layer) loads after the first screen. */
function useSessionRevoked(): boolean {
  const [revoked, setRevoked] = useState(false);
  useEffect(() => {
    let stop: (() => void) | undefined;
    let live = true;
    void import('../data/sessionLifecycle').then((m: RevocationModule) => {
      if (!live) return;
      setRevoked(m.isSessionRevoked());
      const unsubscribe = m.subscribeSessionRevoked(() => setRevoked(m.isSessionRevoked()));
      stop = () => {
        unsubscribe();
      };
    });
    return () => {
      live = false;
      stop?.();
    };
  }, []);
  return revoked;
}

function RevokedAlert() {
  const { t } = useI18n();
  return (
    <div
      role="alert"
      className="fixed inset-x-0 top-3 z-50 mx-auto w-fit max-w-[calc(100%-2rem)] rounded-control border border-priority-high/35 bg-surface px-4 py-2 text-13 text-priority-high shadow-card"
    >
      {t('auth.sessionRevoked')}
    </div>
  );
}

export function AuthGate() {
  const workspaceKey = useSyncExternalStore(subscribe, readWorkspaceKey, readWorkspaceKey);
  const userId = useSyncExternalStore(subscribe, readUserId, readUserId);
  const oidc = useOidcReturn();
  const revoked = useSessionRevoked();

  useEffect(() => {
    void completeOidcReturn();
  }, []);

  // Every change of workspace or user ends the services of the last state and starts the next.
  useEffect(() => startSession({ workspaceKey, userId }), [workspaceKey, userId]);

  return (
    <ThemeProvider>
      {revoked && <RevokedAlert />}
      {workspaceKey ? (
        <>
          <Suspense fallback={null}>
            <AppShell key={workspaceKey} />
          </Suspense>
          {oidc.error && (
            <div className="fixed right-3 top-3 z-50 max-w-xs rounded-control border border-hairline bg-surface px-3 py-2 shadow-card">
              <OidcStatus error={oidc.error} pending={false} />
            </div>
          )}
        </>
      ) : (
        <SignInScreen oidcError={oidc.error} oidcPending={oidc.pending} />
      )}
    </ThemeProvider>
  );
}
