// The sign-in screen's state: everything is local to the screen except the configured server.
import type { MessageKey } from '../i18n';
import { signupModeOf, type AuthConfig } from './signInApi';

export interface SignInMessage {
  error: boolean;
  key: MessageKey;
}

export interface SignInState {
  address: string;
  config: AuthConfig | null;
  identifier: string;
  username: string;
  email: string;
  phone: string;
  code: string;
  password: string;
  confirm: string;
  signup: boolean;
  invite: string;
  busy: boolean;
  countdown: number;
  captchaToken: string;
  turnstileGeneration: number;
  message: SignInMessage | null;
}

export type TextField = 'identifier' | 'username' | 'email' | 'phone' | 'code' | 'password' | 'confirm' | 'invite';

export type SignInAction =
  | { type: 'field'; field: TextField; value: string }
  | { type: 'address'; value: string }
  | { type: 'config'; config: AuthConfig | null; signupForInvite?: boolean }
  | { type: 'busy'; busy: boolean }
  | { type: 'message'; message: SignInMessage | null }
  | { type: 'captchaToken'; token: string }
  | { type: 'captchaUsed' }
  | { type: 'toggleSignup' }
  | { type: 'codeSent' }
  | { type: 'tick' }
  | { type: 'signedUp'; identifier: string }
  | { type: 'setupTaken'; identifier: string };

export function initialSignInState(address: string, invite: string): SignInState {
  return {
    address,
    config: null,
    identifier: '',
    username: '',
    email: '',
    phone: '',
    code: '',
    password: '',
    confirm: '',
    signup: false,
    invite,
    busy: false,
    countdown: 0,
    captchaToken: '',
    turnstileGeneration: 0,
    message: null,
  };
}

export const CODE_COUNTDOWN_S = 60;

export function signInReducer(state: SignInState, action: SignInAction): SignInState {
  switch (action.type) {
    case 'field':
      if (action.field === 'code') return { ...state, code: action.value.replace(/\D/g, '').slice(0, 6) };
      return { ...state, [action.field]: action.value };
    case 'address':
      return {
        ...state,
        address: action.value,
        config: null,
        captchaToken: '',
        signup: false,
        countdown: 0,
        code: '',
        password: '',
        message: null,
      };
    case 'config':
      return { ...state, config: action.config, signup: action.signupForInvite ? true : state.signup };
    case 'busy':
      return { ...state, busy: action.busy };
    case 'message':
      return { ...state, message: action.message };
    case 'captchaToken':
      return { ...state, captchaToken: action.token };
    case 'captchaUsed':
      return { ...state, captchaToken: '', turnstileGeneration: state.turnstileGeneration + 1 };
    case 'toggleSignup':
      return { ...state, signup: !state.signup, captchaToken: '', message: null };
    case 'codeSent':
      return { ...state, countdown: CODE_COUNTDOWN_S, message: { error: false, key: 'auth.smsSent' } };
    case 'tick':
      return { ...state, countdown: Math.max(0, state.countdown - 1) };
    case 'signedUp':
      return {
        ...state,
        identifier: action.identifier,
        signup: false,
        password: '',
        message: { error: false, key: 'auth.accountCreated' },
      };
    case 'setupTaken':
      return {
        ...state,
        password: '',
        confirm: '',
        identifier: action.identifier,
        message: { error: false, key: 'auth.setupAlreadyDone' },
      };
  }
}

export type SignInMode = 'setup' | 'sms' | 'password' | 'signup';

/** The form the screen shows, by priority: set-up, text message, sign-up, password sign-in. */
export function signInMode(state: Pick<SignInState, 'config' | 'signup'>): SignInMode {
  const config = state.config;
  if (config?.needs_setup === true) return 'setup';
  if (config?.auth_mode === 'sms') return 'sms';
  return state.signup && signupModeOf(config) !== 'closed' ? 'signup' : 'password';
}

/** Whether the CAPTCHA guards the form now: not in set-up, and text message or sign-up. */
export function captchaActive(state: Pick<SignInState, 'config' | 'signup'>): boolean {
  const config = state.config;
  if (config?.needs_setup === true) return false;
  return config?.auth_mode === 'sms' || state.signup;
}
