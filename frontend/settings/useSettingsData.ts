// Data the settings frame shares between sections and their summaries: the current user and
// the lists of signed-in sessions and access tokens, loaded once per visit of the page.

import { useCallback, useEffect, useMemo, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { api } from '../data/apiClient';
import type { MessageKey } from '../i18n';
import { translate } from '../i18n';
import { usePreferenceSummaries } from './preferenceSummaries';
import type { SettingsSectionId } from './settingsSections';

export type LoadStatus = 'loading' | 'ready' | 'error';

export interface SessionRecord {
  id: string;
  device_name?: string | null;
  platform?: string | null;
  last_active_at?: string | null;
  [key: string]: unknown;
}

export interface TokenRecord {
  id: string;
  name: string;
  key_prefix: string;
  scopes: string[];
  created_at: string;
  revoked_at?: string | null;
}

export interface CurrentUser {
  id?: string;
  is_admin?: unknown;
  [key: string]: unknown;
}

/** GET /auth/me once per visit, aborted when the page closes; failures leave it unknown. */
export function useCurrentUser(): CurrentUser | null {
  const [user, setUser] = useState<CurrentUser | null>(null);
  useEffect(() => {
    const controller = new AbortController();
    api
      .request<unknown>('/api/v1/auth/me', { signal: controller.signal })
      .then((answer) => {
        if (typeof answer === 'object' && answer !== null && !Array.isArray(answer)) setUser(answer as CurrentUser);
      })
      .catch(() => undefined);
    return () => controller.abort();
  }, []);
  return user;
}

export interface SecurityData {
  sessions: SessionRecord[];
  tokens: TokenRecord[];
  sessionsStatus: LoadStatus;
  tokensStatus: LoadStatus;
  setSessions: Dispatch<SetStateAction<SessionRecord[]>>;
  setTokens: Dispatch<SetStateAction<TokenRecord[]>>;
  revokeOtherSessions: () => Promise<number>;
  retrySessions: () => void;
  retryTokens: () => void;
}

function useListLoader<T>(path: string): [T[], Dispatch<SetStateAction<T[]>>, LoadStatus, () => void] {
  const [items, setItems] = useState<T[]>([]);
  const [status, setStatus] = useState<LoadStatus>('loading');
  const controller = useRef<AbortController | null>(null);
  // The first load starts in the "loading" state; a retry sets it again before asking.
  const fetchList = useCallback(() => {
    controller.current?.abort();
    const current = new AbortController();
    controller.current = current;
    api
      .request<unknown>(path, { signal: current.signal })
      .then((answer) => {
        if (current.signal.aborted) return;
        if (!Array.isArray(answer)) throw new Error('not a list');
        setItems(answer as T[]);
        setStatus('ready');
      })
      .catch(() => {
        if (!current.signal.aborted) setStatus('error');
      });
  }, [path]);
  const load = useCallback(() => {
    setStatus('loading');
    fetchList();
  }, [fetchList]);
  useEffect(() => {
    fetchList();
    return () => controller.current?.abort();
  }, [fetchList]);
  return [items, setItems, status, load];
}

export function useSecurityData(): SecurityData {
  const [sessions, setSessions, sessionsStatus, retrySessions] = useListLoader<SessionRecord>('/api/v1/auth/sessions');
  const [tokens, setTokens, tokensStatus, retryTokens] = useListLoader<TokenRecord>('/api/v1/auth/pats');
  const revokeOtherSessions = useCallback(async () => {
    const answer = await api.revokeOtherSessions();
    retrySessions();
    return Number(answer?.revoked_count ?? 0);
  }, [retrySessions]);
  return { sessions, tokens, sessionsStatus, tokensStatus, setSessions, setTokens, revokeOtherSessions, retrySessions, retryTokens };
}

export interface SectionSummary {
  text: string;
  tone: 'normal' | 'warn' | 'danger';
}

function countSummary(status: LoadStatus, count: number, one: MessageKey, many: MessageKey): SectionSummary {
  if (status === 'loading') return { text: translate('settings.summary.loading'), tone: 'normal' };
  if (status === 'error') return { text: translate('settings.summary.loadError'), tone: 'danger' };
  return { text: translate(count === 1 ? one : many, { count }), tone: 'normal' };
}

export interface SummaryInputs {
  nickname: string | null | undefined;
  security: Pick<SecurityData, 'sessions' | 'tokens' | 'sessionsStatus' | 'tokensStatus'>;
  clientVersion: string;
  updateVersion: string | null;
  /** The synced `reminderStyle` preference as stored (absent means desktop cards). */
  reminderStyle?: unknown;
  extra?: Partial<Record<SettingsSectionId, SectionSummary>>;
}

/** The one-line summary of every visible section. */
export function sectionSummaries(ids: readonly SettingsSectionId[], inputs: SummaryInputs): Map<SettingsSectionId, SectionSummary> {
  const { security } = inputs;
  const summaryOf = (id: SettingsSectionId): SectionSummary => {
    switch (id) {
      case 'profile':
        return { text: inputs.nickname?.trim() || translate('settings.summary.noName'), tone: 'normal' };
      case 'sessions':
        return countSummary(security.sessionsStatus, security.sessions.length, 'settings.summary.oneDevice', 'settings.summary.devices');
      case 'tokens':
        return countSummary(
          security.tokensStatus,
          security.tokens.filter((token) => !token.revoked_at).length,
          'settings.summary.oneToken',
          'settings.summary.tokens',
        );
      case 'admin':
        return { text: translate('settings.summary.admin'), tone: 'normal' };
      case 'reminders':
        return { text: translate(inputs.reminderStyle === 'toast' ? 'settings.summary.systemReminders' : 'settings.summary.desktopReminders'), tone: 'normal' };
      case 'local':
        return { text: translate('settings.summary.desktop'), tone: 'normal' };
      case 'about':
        return inputs.updateVersion
          ? { text: translate('settings.summary.updateFound', { version: inputs.clientVersion, update: inputs.updateVersion }), tone: 'warn' }
          : { text: `v${inputs.clientVersion}`, tone: 'normal' };
      default:
        return inputs.extra?.[id] ?? { text: '', tone: 'normal' };
    }
  };
  return new Map(ids.map((id) => [id, summaryOf(id)]));
}

export function useSectionSummaries(ids: readonly SettingsSectionId[], inputs: SummaryInputs): Map<SettingsSectionId, SectionSummary> {
  const { nickname, security, clientVersion, updateVersion, reminderStyle } = inputs;
  const { sessions, tokens, sessionsStatus, tokensStatus } = security;
  const preferenceSummaries = usePreferenceSummaries();
  const extra = useMemo(() => ({ ...preferenceSummaries, ...inputs.extra }), [preferenceSummaries, inputs.extra]);
  return useMemo(
    () => sectionSummaries(ids, { nickname, security: { sessions, tokens, sessionsStatus, tokensStatus }, clientVersion, updateVersion, reminderStyle, extra }),
    [ids, nickname, sessions, tokens, sessionsStatus, tokensStatus, clientVersion, updateVersion, reminderStyle, extra],
  );
}
