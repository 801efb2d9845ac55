// The requests of the sign-in screen: sending a code, signing up, signing in, and setting up
// the first administrator. Each reads the screen's latest state and reports through its reducer.

import type { Dispatch } from 'react';
import { ApiError } from '../data/apiClient';
import { authErrorKey, isAbort, SignInError } from './authErrors';
import { applySignInResponse, authRequest, deviceFields, normalizePhoneNumber, requireUser, signupModeOf, type AuthConfig } from './signInApi';
import type { SignInAction, SignInState } from './signInState';

export type SignInRequest = 'send' | 'signup' | 'login';

/** What a request works with: the screen's state as it is now, the configuration load and the reducer. */
export interface SignInRun {
  latest(): SignInState;
  loadConfig(address: string): Promise<AuthConfig>;
  dispatch: Dispatch<SignInAction>;
}

const trimmedOrAbsent = (value: string): string | undefined => (value.trim() ? value.trim() : undefined);

/** Sends a code, signs up or signs in; false when it did not get through (the message says why). */
export async function performSignIn(run: SignInRun, action: SignInRequest, captchaParam: string): Promise<boolean> {
    run.dispatch({ type: 'busy', busy: true });
    run.dispatch({ type: 'message', message: null });
    try {
      const s = run.latest();
      const shownSms = s.config?.auth_mode === 'sms';
      const cfg = s.config ?? (await run.loadConfig(s.address));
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
        run.dispatch({ type: 'codeSent' });
      } else if (action === 'signup') {
        await authRequest('/api/v1/auth/signup', {
          username: trimmedOrAbsent(s.username),
          email: trimmedOrAbsent(s.email),
          password: s.password,
          captcha_verify_param: captchaParam,
          invite_code: inviteOnly ? s.invite.trim() : undefined,
          ...deviceFields(),
        });
        run.dispatch({ type: 'signedUp', identifier: s.username.trim() || s.email.trim() });
      } else {
        const answer = sms
          ? await authRequest('/api/v1/auth/verify-code', { phone, code: s.code, ...deviceFields() })
          : await authRequest('/api/v1/auth/login', { identifier: s.identifier, password: s.password, ...deviceFields() });
        applySignInResponse(requireUser(answer));
      }
      return true;
    } catch (error) {
      if (!isAbort(error)) run.dispatch({ type: 'message', message: { error: true, key: authErrorKey(error) } });
      return false;
    } finally {
      if (action !== 'login') run.dispatch({ type: 'captchaUsed' });
      run.dispatch({ type: 'busy', busy: false });
    }
}

/** Sets up the first administrator; a server that has one already shows the sign-in instead. */
export async function runFirstSetup(run: SignInRun): Promise<void> {
  run.dispatch({ type: 'busy', busy: true });
  run.dispatch({ type: 'message', message: null });
  const s = run.latest();
  try {
    if (!s.config) await run.loadConfig(s.address);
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
      run.dispatch({ type: 'setupTaken', identifier: s.username.trim() || s.email.trim() });
      try {
        await run.loadConfig(run.latest().address);
      } catch {
        const held = run.latest().config;
        if (held) run.dispatch({ type: 'config', config: { ...held, needs_setup: false } });
      }
    } else if (!isAbort(error)) {
      run.dispatch({ type: 'message', message: { error: true, key: authErrorKey(error) } });
    }
  } finally {
    run.dispatch({ type: 'busy', busy: false });
  }
}
