// Every sign-in failure ends as one message key.
import { ApiError } from '../data/apiClient';
import type { MessageKey } from '../i18n';

/** A local check failed before anything was sent. */
export class SignInError extends Error {
  override readonly name = 'SignInError';
  readonly key: MessageKey;
  constructor(key: MessageKey) {
    super(key);
    this.key = key;
  }
}

/** The server answered without usable tokens. */
export class CredentialsMissingError extends Error {
  override readonly name = 'CredentialsMissingError';
  constructor() {
    super('The server did not return sign-in credentials');
  }
}

/** The server's own texts that have a message of their own (matched exactly). */
export const authServerMessageKeys: ReadonlyMap<string, MessageKey> = new Map<string, MessageKey>([
  ['Phone must be in E.164 format', 'auth.invalidPhone'],
  ['CAPTCHA verification is required', 'auth.captchaRequired'],
  ['CAPTCHA provider unavailable', 'auth.captchaUnavailable'],
  ['CAPTCHA verification failed', 'auth.captchaFailed'],
  ['SMS login is disabled', 'auth.smsDisabled'],
  ['Unsupported SMS template', 'auth.unsupportedTemplate'],
  ['Please wait before requesting another code', 'auth.rateLimit'],
  ['Daily SMS limit reached', 'auth.dailySmsLimit'],
  ['SMS delivery failed', 'auth.smsFailed'],
  ['Invalid verification code', 'auth.invalidCode'],
  ['Invalid or expired verification code', 'auth.invalidCode'],
  ['Password login is disabled', 'auth.passwordUnavailable'],
  ['Invalid username, email or password', 'auth.invalidPassword'],
  ['Account signup is disabled', 'auth.signupDisabled'],
  ['Account is disabled', 'auth.accountDisabled'],
  ['An invite code is required', 'auth.inviteRequired'],
  ['Invalid invite code', 'auth.inviteInvalid'],
  ['Invite code has been revoked', 'auth.inviteRevoked'],
  ['Invite code has expired', 'auth.inviteExpired'],
  ['Invite code is exhausted', 'auth.inviteExhausted'],
  ['That username or email is already in use', 'auth.accountExists'],
  ['Provide a username or email', 'auth.accountIdentifierRequired'],
  ['Username must be 1\u201364 letters, numbers, dots, underscores or hyphens', 'auth.usernameRules'],
  ['Invalid email address', 'auth.invalidEmail'],
  ['Password must be 8\u20131024 characters', 'auth.passwordLength'],
]);

/** The single-sign-on return's error codes. */
export const oidcErrorKeys: ReadonlyMap<string, MessageKey> = new Map<string, MessageKey>([
  ['signup_closed', 'auth.signupDisabled'],
  ['invite_required', 'auth.oidcInviteRequired'],
  ['invite_invalid', 'auth.oidcInviteInvalid'],
  ['account_disabled', 'auth.oidcAccountDisabled'],
  ['setup_required', 'auth.oidcSetupRequired'],
]);

function serverText(body: unknown): string | undefined {
  if (typeof body === 'string') return body;
  if (typeof body === 'object' && body !== null && Object.hasOwn(body, 'detail')) {
    const detail = (body as { detail: unknown }).detail;
    return typeof detail === 'string' ? detail : undefined;
  }
  return undefined;
}

function isTimeout(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'TimeoutError';
}

export function authErrorKey(error: unknown): MessageKey {
  if (error instanceof SignInError) return error.key;
  if (error instanceof CredentialsMissingError) return 'auth.credentialsMissing';
  if (error instanceof ApiError) {
    const text = serverText(error.body);
    const known = text === undefined ? undefined : authServerMessageKeys.get(text);
    if (known) return known;
    if (error.status === 429) return 'error.rateLimit';
    if (error.status >= 500) return 'error.serviceDown';
    return 'auth.requestFailed';
  }
  if (isTimeout(error)) return 'error.timeout';
  return 'auth.requestFailed';
}

export function isAbort(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}
