// The sign-in screen: choose the planner server, then sign in by password or text-message
// code, sign up, set up the first administrator, or start single sign-on.
import { useCallback, useEffect, useReducer, useRef, type FormEvent, type ReactNode } from 'react';
import { TriangleAlert } from 'lucide-react';
import { api, ApiError } from '../data/apiClient';
import { useI18n, type MessageKey } from '../i18n';
import { AnnouncementBanner } from './AnnouncementBanner';
import { authErrorKey, isAbort, SignInError } from './authErrors';
import { useAliyunCaptcha } from './captcha';
import { OidcSignInButton, OidcStatus } from './OidcSignIn';
import { announcementsOf, applySignInResponse, authRequest, deviceFields, inviteCodeFromUrl, isPlainRemoteAddress, normalizePhoneNumber, readAuthConfig, requireUser, signupModeOf, type AuthConfig } from './signInApi';
import { captchaActive, initialSignInState, signInMode, signInReducer, type SignInState, type TextField } from './signInState';
import { TurnstileWidget } from './TurnstileWidget';

export interface SignInScreenProps {
  oidcError?: MessageKey | null;
  oidcPending?: boolean;
}

export const EXAMPLE_SERVER = 'https://planner.example.com';

type Action = 'send' | 'signup' | 'login';

const trimmedOrAbsent = (value: string): string | undefined => (value.trim() ? value.trim() : undefined);

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1.5 text-13 font-medium text-secondary">
      <span>{label}</span>
      {children}
    </label>
  );
}

const inputClass =
  'h-10 w-full rounded-control border border-hairline bg-surface px-3 text-14 text-primary placeholder:text-muted ' +
  'focus:border-accent focus:outline-none focus-visible:shadow-focus disabled:opacity-60';

export function SignInScreen({ oidcError = null, oidcPending = false }: SignInScreenProps) {
  const { t, locale, setLanguage } = useI18n();
  const [state, dispatch] = useReducer(signInReducer, undefined, () =>
    initialSignInState(api.getConfiguredBaseUrl(), inviteCodeFromUrl()),
  );
  const latest = useRef<SignInState>(state);
  useEffect(() => {
    latest.current = state;
  });
  const loadController = useRef<AbortController | null>(null);

  const mode = signInMode(state);
  const config = state.config;
  const provider = config ? (config.provider ?? '') : '';
  const captchaOn = captchaActive(state);
  const signupMode = signupModeOf(config);

  const loadConfig = useCallback(async (address: string): Promise<AuthConfig> => {
    if (!address.trim()) throw new SignInError('auth.serverRequired');
    loadController.current?.abort();
    const controller = new AbortController();
    loadController.current = controller;
    try {
      api.setBaseUrl(address);
    } catch {
      throw new SignInError('auth.invalidServer');
    }
    const loaded = readAuthConfig(await authRequest('/api/v1/auth/config', undefined, controller.signal));
    if (!loaded) throw new SignInError('auth.serverUnavailable');
    if (controller.signal.aborted) throw new DOMException('The configuration load was replaced', 'AbortError');
    dispatch({
      type: 'config',
      config: loaded,
      signupForInvite: signupModeOf(loaded) === 'invite' && inviteCodeFromUrl() !== '',
    });
    return loaded;
  }, []);

  // The configuration of the start address, once and silently; leaving the screen aborts a
  // load (StrictMode's rehearsal of an unmount is over before the check runs).
  const startLoad = useRef(false);
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    if (!startLoad.current) {
      startLoad.current = true;
      const address = latest.current.address;
      if (address.trim()) loadConfig(address).catch(() => undefined);
    }
    return () => {
      mounted.current = false;
      const running = loadController.current;
      queueMicrotask(() => {
        if (!mounted.current) running?.abort();
      });
    };
  }, [loadConfig]);

  const perform = useCallback(
    async (action: Action, captchaParam: string): Promise<boolean> => {
      dispatch({ type: 'busy', busy: true });
      dispatch({ type: 'message', message: null });
      try {
        const s = latest.current;
        const shownSms = s.config?.auth_mode === 'sms';
        const cfg = s.config ?? (await loadConfig(s.address));
        const sms = cfg.auth_mode === 'sms';
        if (sms && !shownSms && action === 'login') return false;
        let phone = '';
        if (sms) {
          const normalized = normalizePhoneNumber(s.phone);
          if (!normalized) throw new SignInError('auth.invalidPhone');
          phone = normalized;
        }
        const inviteOnly = signupModeOf(cfg) === 'invite';
        if (action === 'signup' && inviteOnly && !s.invite.trim()) throw new SignInError('auth.inviteRequired');
        if (action !== 'login' && !captchaParam && cfg.provider !== 'none') throw new SignInError('auth.captchaRequired');
        if (action === 'send') {
          await authRequest('/api/v1/auth/sms/send', { phone, captcha_verify_param: captchaParam });
          dispatch({ type: 'codeSent' });
        } else if (action === 'signup') {
          await authRequest('/api/v1/auth/signup', {
            username: trimmedOrAbsent(s.username),
            email: trimmedOrAbsent(s.email),
            password: s.password,
            captcha_verify_param: captchaParam,
            invite_code: inviteOnly ? s.invite.trim() : undefined,
            ...deviceFields(),
          });
          dispatch({ type: 'signedUp', identifier: s.username.trim() || s.email.trim() });
        } else {
          const answer = sms
            ? await authRequest('/api/v1/auth/verify-code', { phone, code: s.code, ...deviceFields() })
            : await authRequest('/api/v1/auth/login', { identifier: s.identifier, password: s.password, ...deviceFields() });
          applySignInResponse(requireUser(answer));
        }
        return true;
      } catch (error) {
        if (!isAbort(error)) dispatch({ type: 'message', message: { error: true, key: authErrorKey(error) } });
        return false;
      } finally {
        if (action !== 'login') dispatch({ type: 'captchaUsed' });
        dispatch({ type: 'busy', busy: false });
      }
    },
    [loadConfig],
  );

  const captchaVerify = useCallback(
    (param: string) => perform(latest.current.config?.auth_mode === 'sms' ? 'send' : 'signup', param),
    [perform],
  );
  // The CAPTCHA configuration belongs to the server whose sign-in configuration is loaded; an
  // edited address has none until its own is loaded.
  const captchaServer = config ? api.getConfiguredBaseUrl() : '';
  const aliyun = useAliyunCaptcha(captchaOn && provider === 'aliyun', captchaVerify, captchaServer);
  // The popup is the path only when the server names that provider.
  const popup = aliyun.enabled && provider === 'aliyun';

  const runSetup = async (): Promise<void> => {
    dispatch({ type: 'busy', busy: true });
    dispatch({ type: 'message', message: null });
    const s = latest.current;
    try {
      if (!s.config) await loadConfig(s.address);
      if (!s.username.trim() && !s.email.trim()) throw new SignInError('auth.accountIdentifierRequired');
      if (s.password.length < 8 || s.password.length > 1024) throw new SignInError('auth.passwordLength');
      if (s.confirm !== s.password) throw new SignInError('auth.passwordMismatch');
      const answer = await authRequest('/api/v1/auth/setup', {
        username: trimmedOrAbsent(s.username),
        email: trimmedOrAbsent(s.email),
        password: s.password,
        ...deviceFields(),
      });
      applySignInResponse(requireUser(answer));
    } catch (error) {
      if (error instanceof ApiError && error.status === 403) {
        dispatch({ type: 'setupTaken', identifier: s.username.trim() || s.email.trim() });
        try {
          await loadConfig(latest.current.address);
        } catch {
          const held = latest.current.config;
          if (held) dispatch({ type: 'config', config: { ...held, needs_setup: false } });
        }
      } else if (!isAbort(error)) {
        dispatch({ type: 'message', message: { error: true, key: authErrorKey(error) } });
      }
    } finally {
      dispatch({ type: 'busy', busy: false });
    }
  };

  const onSubmit = (event: FormEvent): void => {
    event.preventDefault();
    if (oidcPending || state.busy) return;
    if (mode === 'setup') {
      void runSetup();
      return;
    }
    if (state.signup && popup) {
      void aliyun.open().then((key) => {
        if (key) dispatch({ type: 'message', message: { error: true, key } });
      });
      return;
    }
    void perform(state.signup ? 'signup' : 'login', state.captchaToken);
  };

  const requestCode = (): void => {
    if (!normalizePhoneNumber(state.phone)) {
      dispatch({ type: 'message', message: { error: true, key: 'auth.invalidPhone' } });
      return;
    }
    if (popup) {
      void aliyun.open().then((key) => {
        if (key) dispatch({ type: 'message', message: { error: true, key } });
      });
      return;
    }
    void perform('send', state.captchaToken);
  };

  // The code countdown.
  useEffect(() => {
    if (state.countdown <= 0) return undefined;
    const timer = setTimeout(() => dispatch({ type: 'tick' }), 1000);
    return () => clearTimeout(timer);
  }, [state.countdown]);

  const onAddressChange = (value: string): void => {
    loadController.current?.abort();
    dispatch({ type: 'address', value });
  };

  const onAddressBlur = (): void => {
    const s = latest.current;
    if (s.config || !s.address.trim()) return;
    loadConfig(s.address).catch((error: unknown) => {
      if (!isAbort(error)) dispatch({ type: 'message', message: { error: true, key: authErrorKey(error) } });
    });
  };

  const switchLanguage = (): void => {
    setLanguage(locale === 'zh-CN' ? 'en-US' : 'zh-CN');
    dispatch({ type: 'captchaToken', token: '' });
  };

  const locked = state.busy || aliyun.opening;
  const submitDisabled = locked || oidcPending;
  const field = (name: TextField) =>
    ({
      value: state[name],
      onChange: (e: { target: { value: string } }) => dispatch({ type: 'field', field: name, value: e.target.value }),
      disabled: locked,
      className: inputClass,
    }) as const;

  const submitLabel = state.busy
    ? t('auth.working')
    : mode === 'setup'
      ? t('auth.setupSubmit')
      : mode === 'signup'
        ? t('auth.signUp')
        : t('auth.signIn');

  return (
    // The page itself does not scroll on wide windows (each view scrolls its own areas): the
    // screen is its own scrolling area, so a short window still reaches the button.
    <div className="fixed inset-0 flex flex-col items-center overflow-y-auto bg-canvas px-4 pb-10 pt-4 text-primary">
      <div className="flex w-full items-start gap-3">
        <div className="flex min-w-0 flex-1 justify-center">
          <div className="w-full max-w-[640px]">
            <AnnouncementBanner announcements={announcementsOf(config)} />
          </div>
        </div>
        <button
          type="button"
          onClick={switchLanguage}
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
        <form className="flex flex-col gap-4" onSubmit={onSubmit}>
          <OidcStatus error={oidcError} pending={oidcPending} />
          <Field label={t('auth.serverAddress')}>
            <div className="relative">
              <input
                type="text"
                name="server"
                inputMode="url"
                autoComplete="url"
                spellCheck={false}
                autoCapitalize="off"
                placeholder={EXAMPLE_SERVER}
                value={state.address}
                onChange={(e) => onAddressChange(e.target.value)}
                onBlur={onAddressBlur}
                disabled={locked}
                aria-invalid={isPlainRemoteAddress(state.address) || undefined}
                className={`${inputClass} ${isPlainRemoteAddress(state.address) ? 'border-priority-medium pr-9' : ''}`}
              />
              {isPlainRemoteAddress(state.address) && (
                <TriangleAlert
                  aria-hidden
                  data-testid="plain-http-warning"
                  className="pointer-events-none absolute right-3 top-1/2 size-4 -translate-y-1/2 text-priority-medium"
                />
              )}
            </div>
          </Field>

          {mode === 'setup' && (
            <>
              <Field label={t('auth.username')}>
                <input {...field('username')} name="username" autoComplete="username" required />
              </Field>
              <Field label={t('auth.email')}>
                <input {...field('email')} name="email" type="email" autoComplete="email" />
              </Field>
              <Field label={t('auth.password')}>
                <input {...field('password')} name="password" type="password" autoComplete="new-password" required minLength={8} />
              </Field>
              <Field label={t('auth.confirmPassword')}>
                <input {...field('confirm')} name="confirm" type="password" autoComplete="new-password" required minLength={8} />
              </Field>
            </>
          )}

          {mode === 'sms' && (
            <>
              <Field label={t('auth.phone')}>
                <input {...field('phone')} name="phone" type="tel" autoComplete="tel" required />
              </Field>
              <Field label={t('auth.code')}>
                <div className="flex gap-2">
                  <input
                    {...field('code')}
                    name="code"
                    inputMode="numeric"
                    autoComplete="one-time-code"
                    pattern="\d{6}"
                    maxLength={6}
                    required
                  />
                  <button
                    type="button"
                    onClick={requestCode}
                    disabled={locked || state.countdown > 0}
                    className="h-10 shrink-0 rounded-control border border-hairline bg-surface-subtle px-3 text-13 font-medium text-primary hover:bg-surface-hover disabled:opacity-60"
                  >
                    {state.countdown > 0 ? t('auth.resendCountdown', { count: state.countdown }) : t('auth.getCode')}
                  </button>
                </div>
              </Field>
            </>
          )}

          {mode === 'password' && (
            <>
              <Field label={t('auth.usernameOrEmail')}>
                <input {...field('identifier')} name="identifier" autoComplete="username" required />
              </Field>
              <Field label={t('auth.password')}>
                <input {...field('password')} name="password" type="password" autoComplete="current-password" required />
              </Field>
            </>
          )}

          {mode === 'signup' && (
            <>
              <Field label={t('auth.username')}>
                <input {...field('username')} name="username" autoComplete="username" />
              </Field>
              <Field label={t('auth.email')}>
                <input {...field('email')} name="email" type="email" autoComplete="email" />
              </Field>
              {signupMode === 'invite' && (
                <Field label={t('auth.inviteCode')}>
                  <input
                    {...field('invite')}
                    name="invite"
                    placeholder="TOVIMAR-XXXX-XXXX"
                    spellCheck={false}
                    autoCapitalize="characters"
                    required
                  />
                </Field>
              )}
              <Field label={t('auth.password')}>
                <input {...field('password')} name="password" type="password" autoComplete="new-password" required minLength={8} />
              </Field>
            </>
          )}

          {captchaOn && provider === 'aliyun' && (
            <>
              <div id="aliyun-captcha-element" />
              <button id="aliyun-captcha-trigger" type="button" tabIndex={-1} aria-hidden hidden />
            </>
          )}
          {captchaOn && provider === 'turnstile' && (
            <TurnstileWidget
              key={state.turnstileGeneration}
              siteKey={config?.site_key ?? ''}
              onToken={(token) => dispatch({ type: 'captchaToken', token })}
            />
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
            type="submit"
            disabled={submitDisabled}
            className="h-10 w-full rounded-control bg-accent text-14 font-semibold text-on-accent hover:bg-accent-hover disabled:opacity-60"
          >
            {submitLabel}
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

          {config && mode !== 'setup' && (
            <OidcSignInButton server={state.address} inviteCode={state.invite} disabled={locked || oidcPending} />
          )}
        </form>
      </main>
    </div>
  );
}
