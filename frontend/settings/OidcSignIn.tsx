// The single-sign-on button and the status line of a sign-on return.
import { useEffect, useState } from 'react';
import { useI18n, type MessageKey } from '../i18n';
import { fetchOidcProvider, oidcLoginUrl, recordOidcAttempt } from './oidc';

export interface OidcSignInButtonProps {
  server: string;
  inviteCode: string;
  disabled: boolean;
}

export function OidcSignInButton({ server, inviteCode, disabled }: OidcSignInButtonProps) {
  const { t } = useI18n();
  const [provider, setProvider] = useState<{ server: string; displayName: string } | null>(null);
  useEffect(() => {
    const controller = new AbortController();
    fetchOidcProvider(controller.signal).then(
      (found) => {
        if (!controller.signal.aborted) setProvider(found ? { server, displayName: found.displayName } : null);
      },
      () => undefined,
    );
    return () => controller.abort();
  }, [server]);
  if (!provider || provider.server !== server) return null;
  let href: string | undefined;
  try {
    href = disabled ? undefined : oidcLoginUrl(inviteCode);
  } catch {
    return null;
  }
  return (
    <a
      href={href}
      aria-disabled={disabled || undefined}
      onClick={(event) => {
        if (disabled) event.preventDefault();
        else recordOidcAttempt();
      }}
      className={`flex min-h-10 w-full items-center justify-center rounded-control border border-hairline bg-surface px-3 py-2 text-center text-14 font-medium text-primary ${
        disabled ? 'cursor-not-allowed opacity-50' : 'hover:bg-surface-hover'
      }`}
    >
      {t('auth.oidcSignIn', { display_name: provider.displayName })}
    </a>
  );
}

export function OidcStatus({ error, pending }: { error: MessageKey | null; pending: boolean }) {
  const { t } = useI18n();
  if (error) {
    return (
      <p role="alert" className="text-13 text-priority-high">
        {t(error)}
      </p>
    );
  }
  if (pending) {
    return (
      <p role="status" className="text-13 text-secondary">
        {t('auth.oidcCompleting')}
      </p>
    );
  }
  return null;
}
