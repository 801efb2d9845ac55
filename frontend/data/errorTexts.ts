// The texts shown for a failed request or write.

import { translate } from '../i18n';
import type { ApiError } from './apiClient';

function looksLikeHtml(value: string): boolean {
  const lower = value.toLowerCase();
  return (
    value.trimStart().startsWith('<') ||
    lower.includes('<!doctype') ||
    lower.includes('<html') ||
    lower.includes('<head') ||
    lower.includes('<body')
  );
}

/** White space collapsed; longer than 120 characters cut to 119 plus an ellipsis. */
export function shortenMessage(message: string): string {
  const collapsed = message.replace(/\s+/g, ' ').trim();
  return collapsed.length > 120 ? `${collapsed.slice(0, 119)}…` : collapsed;
}

function serverMessage(body: unknown): string | undefined {
  let value = body;
  if (typeof value === 'string') {
    const trimmed = value.trim();
    if (!trimmed) return undefined;
    if (!trimmed.startsWith('{')) return trimmed;
    try {
      value = JSON.parse(trimmed);
    } catch {
      return trimmed;
    }
  }
  if (typeof value !== 'object' || value === null) return undefined;
  const object = value as Record<string, unknown>;
  const candidate = object.detail === undefined || object.detail === null ? object.message : object.detail;
  return typeof candidate === 'string' && candidate.trim() ? candidate.trim() : undefined;
}

/**
 * The text for a failed request. 401 and 429 are named before the service-down check, so a
 * session that expired shows that whatever page the server sent with it.
 */
export function describeRequestError(status: number | undefined, body: unknown): string {
  const suffix = status !== undefined ? ` (${status})` : '';
  if (status === 401) return translate('error.sessionExpired');
  if (status === 429) return translate('error.rateLimit');
  if (status === 502 || status === 503 || status === 504 || (typeof body === 'string' && looksLikeHtml(body))) {
    return `${translate('error.serviceDown')}${suffix}`;
  }
  const message = serverMessage(body);
  if (message && !looksLikeHtml(message)) return shortenMessage(message);
  if (status !== undefined) return `${translate('error.requestFailed')}${suffix}`;
  return translate('error.network');
}

export function describeError(error: unknown): string {
  if (typeof error === 'object' && error !== null && 'body' in error) {
    const status = (error as { status?: unknown }).status;
    return describeRequestError(typeof status === 'number' ? status : undefined, (error as ApiError).body);
  }
  if (error instanceof Error || error instanceof DOMException) return shortenMessage(error.message);
  return shortenMessage(translate('runtime.offline'));
}
