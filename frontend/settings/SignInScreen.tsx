// The sign-in screen: choose the planner server, then sign in by password or text-message
// code, sign up, set up the first administrator, or start single sign-on.
import { ChevronDown } from 'lucide-react';
import { useRef } from 'react';
import { useI18n, type MessageKey } from '../i18n';
import { AnnouncementBanner } from './AnnouncementBanner';
import { OidcSignInButton, OidcStatus } from './OidcSignIn';
import { announcementsOf } from './signInApi';
import { ModeFields, ServerField } from './SignInFields';
import { TurnstileWidget } from './TurnstileWidget';
import { useBelowFold } from './useBelowFold';
import { useSignIn } from './useSignIn';

export { EXAMPLE_SERVER } from './SignInFields';

export interface SignInScreenProps {
  oidcError?: MessageKey | null;
  oidcPending?: boolean;
}

export function SignInScreen({ oidcError = null, oidcPending = false }: SignInScreenProps) {
  const { t } = useI18n();
  const signIn = useSignIn(oidcPending);
  const { state, dispatch, mode, config, provider, captchaOn, signupMode, locked } = signIn;
  const screen = useRef<HTMLDivElement>(null);
  const submit = useRef<HTMLButtonElement>(null);
  const submitBelow = useBelowFold(screen, submit);

  return (
    // The page itself does not scroll on wide windows (each view scrolls its own areas): the
    // screen is its own scrolling area, so a short window still reaches the button.
    <div ref={screen} className="fixed inset-0 flex flex-col items-center overflow-y-auto bg-canvas px-4 pb-10 pt-4 text-primary">
      <div className="flex w-full items-start gap-3">
        <div className="flex min-w-0 flex-1 justify-center">
          <div className="w-full max-w-[640px]">
            <AnnouncementBanner announcements={announcementsOf(config)} />
          </div>
        </div>
        <button
          type="button"
          onClick={signIn.switchLanguage}
          disabled={locked}
          aria-label={t('auth.switchLanguage')}
          className="shrink-0 rounded-control border border-hairline bg-surface px-3 py-1.5 text-13 font-medium text-secondary hover:bg-surface-hover hover:text-primary disabled:opacity-60"
        >
          {t('auth.targetLanguage')}
        </button>
      </div>
      <main className="mt-[8vh] w-full max-w-[400px] rounded-card bg-surface p-7 shadow-card">
        <header className="mb-6 flex flex-col items-center gap-3 text-center">
          <img src="./icons/tovimar-logo.svg" alt="" width={48} height={48} className="size-12" />
          <h1 className="text-22 font-semibold tracking-tight">{t('app.title')}</h1>
          {mode === 'setup' ? (
            <div className="flex flex-col gap-1.5">
              <h2 className="text-15 font-semibold">{t('auth.setupTitle')}</h2>
              <p className="text-13 text-secondary">{t('auth.setupSubtitle')}</p>
            </div>
          ) : (
            <p className="text-14 text-secondary">{mode === 'signup' ? t('auth.signUpHeading') : t('auth.signInHeading')}</p>
          )}
        </header>
        <form className="flex flex-col gap-4" onSubmit={signIn.onSubmit}>
          <OidcStatus error={oidcError} pending={oidcPending} />
          <ServerField signIn={signIn} />
          <ModeFields signIn={signIn} />

          {captchaOn && provider === 'aliyun' && (
            <>
              <div id="aliyun-captcha-element" />
              <button id="aliyun-captcha-trigger" type="button" tabIndex={-1} aria-hidden hidden />
            </>
          )}
          {captchaOn && provider === 'turnstile' && (
            <TurnstileWidget key={state.turnstileGeneration} siteKey={config?.site_key ?? ''} onToken={(token) => dispatch({ type: 'captchaToken', token })} />
          )}

          {state.message &&
            (state.message.error ? (
              <p role="alert" className="text-13 text-priority-high">
                {t(state.message.key)}
              </p>
            ) : (
              <p role="status" className="text-13 text-sage">
                {t(state.message.key)}
              </p>
            ))}

          <button
            ref={submit}
            type="submit"
            disabled={signIn.submitDisabled}
            className="h-10 w-full rounded-control bg-accent text-14 font-semibold text-on-accent hover:bg-accent-hover disabled:opacity-60"
          >
            {signIn.submitLabel}
          </button>

          {mode !== 'setup' && mode !== 'sms' && signupMode !== 'closed' && (
            <button
              type="button"
              onClick={() => dispatch({ type: 'toggleSignup' })}
              disabled={locked}
              className="self-center text-13 font-medium text-accent hover:text-accent-hover disabled:opacity-60"
            >
              {state.signup ? t('auth.backToSignIn') : t('auth.createAccount')}
            </button>
          )}

          {config && mode !== 'setup' && <OidcSignInButton server={state.address} inviteCode={state.invite} disabled={locked || oidcPending} />}
        </form>
      </main>
      {submitBelow ? (
        // The overlay scroll bar shows only while the pointer moves: a cue at the window's foot
        // tells that the form goes on below. It takes no clicks: a field under it stays usable.
        <div data-testid="scroll-cue" aria-hidden="true" className="pointer-events-none fixed inset-x-0 bottom-0 flex h-16 items-end justify-center bg-linear-to-t from-canvas pb-3">
          <span className="flex size-9 items-center justify-center rounded-full border border-hairline bg-surface text-secondary shadow-card">
            <ChevronDown className="size-5" />
          </span>
        </div>
      ) : null}
    </div>
  );
}
