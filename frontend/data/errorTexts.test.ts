// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { translateIn, type MessageKey } from '../i18n';
import { ApiError } from './apiClient';
import { describeError, describeRequestError } from './errorTexts';

const en = (key: MessageKey): string => translateIn('en-US', key);

describe('failure texts', () => {
  const long = 'x'.repeat(300);
  it.each([
    [503, '', `${en('error.serviceDown')} (503)`],
    [500, '<!DOCTYPE html><html><body>oops</body></html>', `${en('error.serviceDown')} (500)`],
    [400, { detail: 'Name   is\n\n  required ' }, 'Name is required'],
    [400, { detail: long }, `${'x'.repeat(119)}…`],
    [400, { detail: null, message: 'from message' }, 'from message'],
    [400, '{"detail":"inside text"}', 'inside text'],
    [400, '{broken', '{broken'],
    [400, 'plain words', 'plain words'],
    [401, '<html>login page</html>', en('error.sessionExpired')],
    [401, { detail: 'expired' }, en('error.sessionExpired')],
    [429, { detail: 'slow down' }, en('error.rateLimit')],
    [500, { detail: { code: 'x' } }, `${en('error.requestFailed')} (500)`],
    [400, { detail: '<b>bold</b>' }, `${en('error.requestFailed')} (400)`],
    [undefined, undefined, en('error.network')],
  ])('status %s body %j', (status, body, expected) => {
    expect(describeRequestError(status, body)).toBe(expected);
  });

  it('describes any failure', () => {
    expect(describeError(new ApiError(429, {}))).toBe(en('error.rateLimit'));
    expect(describeError(new DOMException(en('error.timeout'), 'TimeoutError'))).toBe(en('error.timeout'));
    expect(describeError('connection refused by scope')).toBe(en('runtime.offline'));
    expect(describeError(new Error(`a   b ${long}`))).toHaveLength(120);
  });
});
