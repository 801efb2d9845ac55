// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ApiError } from '../data/apiClient';
import { authErrorKey, authServerMessageKeys, CredentialsMissingError, oidcErrorKeys, SignInError } from './authErrors';

describe('authErrorKey', () => {
  it.each([
    ['a local check', new SignInError('auth.invalidPhone'), 'auth.invalidPhone'],
    ['missing credentials', new CredentialsMissingError(), 'auth.credentialsMissing'],
    ['a known detail', new ApiError(401, { detail: 'Invalid username, email or password' }), 'auth.invalidPassword'],
    ['a known plain-text body', new ApiError(400, 'Invalid verification code'), 'auth.invalidCode'],
    ['an en-dash text', new ApiError(422, { detail: 'Password must be 8\u20131024 characters' }), 'auth.passwordLength'],
    ['a known text wins over the status', new ApiError(503, { detail: 'CAPTCHA provider unavailable' }), 'auth.captchaUnavailable'],
    ['a hyphen is not the en dash', new ApiError(422, { detail: 'Password must be 8-1024 characters' }), 'auth.requestFailed'],
    ['429 with an unknown text', new ApiError(429, { detail: 'Slow down' }), 'error.rateLimit'],
    ['503 with an unknown text', new ApiError(503, { detail: 'Down' }), 'error.serviceDown'],
    ['500 without a body', new ApiError(500, undefined), 'error.serviceDown'],
    ['400 with an unknown text', new ApiError(400, { detail: 'Nope' }), 'auth.requestFailed'],
    ['a detail that is not text', new ApiError(400, { detail: { text: 'Invalid invite code' } }), 'auth.requestFailed'],
    ['an inherited member name', new ApiError(400, { detail: 'constructor' }), 'auth.requestFailed'],
    ['a prototype key', new ApiError(400, '__proto__'), 'auth.requestFailed'],
    ['an inherited detail', new ApiError(400, Object.create({ detail: 'Invalid invite code' })), 'auth.requestFailed'],
    ['a time-out', new DOMException('late', 'TimeoutError'), 'error.timeout'],
    ['anything else', new TypeError('Failed to fetch'), 'auth.requestFailed'],
    ['not even an error', 'boom', 'auth.requestFailed'],
  ])('%s', (_label, error, key) => {
    expect(authErrorKey(error)).toBe(key);
  });

  it('knows the server texts it matches and nothing inherited', () => {
    expect(authServerMessageKeys.size).toBe(25);
    expect(oidcErrorKeys.get('toString')).toBeUndefined();
    expect(oidcErrorKeys.get('signup_closed')).toBe('auth.signupDisabled');
  });
});
