// The sign-in screen's state and actions: the reducer of signInState, the configuration load
// of the chosen server, the CAPTCHA paths and the requests of each way to sign in.

import { useCallback, useEffect, useMemo, useReducer, useRef, type FormEvent } from 'react';
import { api } from '../data/apiClient';
import { useI18n } from '../i18n';
import { authErrorKey, isAbort, SignInError } from './authErrors';
import { useAliyunCaptcha } from './captcha';
import {
  authRequest,
  inviteCodeFromUrl,
  normalizePhoneNumber,
  readAuthConfig,
  signupModeOf,
  type AuthConfig,
} from './signInApi';
import { performSignIn, runFirstSetup, type SignInRequest, type SignInRun } from './signInRequests';
import { captchaActive, initialSignInState, signInMode, signInReducer, type SignInState, type TextField } from './signInState';

export const inputClass =
  'h-10 w-full rounded-control border border-hairline bg-surface px-3 text-14 text-primary placeholder:text-muted ' +
  'focus:border-accent focus:outline-none focus-visible:shadow-focus disabled:opacity-60';

/** The screen's state, its derived flags and the handlers of its controls. */
export function useSignIn(oidcPending: boolean) {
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

  const run = useMemo<SignInRun>(() => ({ latest: () => latest.current, loadConfig, dispatch }), [loadConfig]);
  const perform = useCallback((action: SignInRequest, captchaParam: string) => performSignIn(run, action, captchaParam), [run]);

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

  const runSetup = (): Promise<void> => runFirstSetup(run);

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

  return {
    state,
    dispatch,
    mode,
    config,
    provider,
    captchaOn,
    signupMode,
    locked,
    submitDisabled,
    submitLabel,
    field,
    onSubmit,
    requestCode,
    onAddressChange,
    onAddressBlur,
    switchLanguage,
  };
}

/** What the sign-in screen's parts read and call. */
export type SignIn = ReturnType<typeof useSignIn>;
