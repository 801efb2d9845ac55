// The two CAPTCHA providers: the Alibaba Cloud popup (which itself performs the guarded action)
// and the Turnstile widget's script. Their script addresses are settings of the build.
import { useCallback, useEffect, useRef, useState } from 'react';
import { api, type ApiClient } from '../data/apiClient';
import type { MessageKey } from '../i18n';
import { useI18nStore } from '../i18n';

export const captchaScriptAddresses = {
  aliyun:
    (import.meta.env?.VITE_TOVIMAR_ALIYUN_CAPTCHA_SCRIPT as string | undefined) ??
    'https://o.alicdn.com/captcha-frontend/aliyunCaptcha/AliyunCaptcha.js',
  turnstile:
    (import.meta.env?.VITE_TOVIMAR_TURNSTILE_SCRIPT as string | undefined) ??
    'https://challenges.cloudflare.com/turnstile/v0/api.js?render=explicit',
};

export interface CaptchaConfig {
  scene_id: string;
  prefix: string;
  region: string;
}

/** The provider script could not be loaded. */
export class CaptchaSdkError extends Error {
  override readonly name = 'CaptchaSdkError';
}

interface AliyunInstance {
  destroy?: () => void;
}

interface AliyunGlobals {
  initAliyunCaptcha?: (options: Record<string, unknown>) => unknown;
  destroyCaptcha?: () => void;
  AliyunCaptchaConfig?: { region: string; prefix: string };
}

export interface TurnstileApi {
  render: (element: HTMLElement, options: Record<string, unknown>) => string | undefined;
  remove: (id: string) => void;
}

/** The globals the providers' scripts define. */
export function providerGlobals(): AliyunGlobals & { turnstile?: TurnstileApi } {
  return globalThis as unknown as AliyunGlobals & { turnstile?: TurnstileApi };
}
const globals = providerGlobals;

const nonEmpty = (v: unknown): v is string => typeof v === 'string' && v !== '';

export function parseCaptchaConfig(body: unknown): CaptchaConfig | null {
  if (typeof body !== 'object' || body === null) return null;
  const b = body as Record<string, unknown>;
  if (b.enabled !== true || !nonEmpty(b.scene_id) || !nonEmpty(b.prefix)) return null;
  return { scene_id: b.scene_id, prefix: b.prefix, region: nonEmpty(b.region) ? b.region : 'cn' };
}

/** One shared script load per address; a failed load is forgotten so the next one starts afresh. */
function sharedScriptLoader(failure: (src: string) => Error) {
  let loading: Promise<void> | null = null;
  return (src: string): Promise<void> => {
    if (loading) return loading;
    const attempt = new Promise<void>((resolve, reject) => {
      const script = document.createElement('script');
      script.async = true;
      script.src = src;
      script.onload = () => resolve();
      script.onerror = () => {
        if (loading === attempt) loading = null;
        script.remove();
        reject(failure(src));
      };
      document.head.appendChild(script);
    });
    loading = attempt;
    return attempt;
  };
}

const loadAliyunScript = sharedScriptLoader(() => new CaptchaSdkError('The CAPTCHA script could not be loaded'));
const loadTurnstile = sharedScriptLoader(() => new Error('Turnstile could not load'));

export function loadAliyunCaptchaSdk(config: CaptchaConfig, src = captchaScriptAddresses.aliyun): Promise<void> {
  if (typeof globals().initAliyunCaptcha === 'function') return Promise.resolve();
  globals().AliyunCaptchaConfig = { region: config.region || 'cn', prefix: config.prefix };
  return loadAliyunScript(src);
}

export function loadTurnstileScript(src = captchaScriptAddresses.turnstile): Promise<void> {
  if (globals().turnstile) return Promise.resolve();
  return loadTurnstile(src);
}

function destroyPopup(instance: AliyunInstance | null): void {
  try {
    instance?.destroy?.();
  } catch {
    // already gone
  }
  try {
    globals().destroyCaptcha?.();
  } catch {
    // already gone
  }
  document.getElementById('aliyunCaptcha-mask')?.remove();
  document.getElementById('aliyunCaptcha-window-popup')?.remove();
}

export interface AliyunCaptcha {
  enabled: boolean;
  opening: boolean;
  open: () => Promise<MessageKey | null>;
  ensureConfig: () => Promise<CaptchaConfig | null>;
}

/**
 * The Alibaba Cloud popup for the server at `server`: its configuration is held per server
 * address, so a changed server never uses the previous server's configuration.
 */
export function useAliyunCaptcha(
  active: boolean,
  verify: (param: string) => Promise<boolean>,
  server: string,
  client: ApiClient = api,
): AliyunCaptcha {
  const [held, setHeld] = useState<{ server: string; config: CaptchaConfig } | null>(null);
  const [opening, setOpening] = useState(false);
  const heldRef = useRef(held);
  const request = useRef<{ server: string; promise: Promise<CaptchaConfig | null> } | null>(null);
  const instance = useRef<AliyunInstance | null>(null);
  const verifyRef = useRef(verify);
  const serverRef = useRef(server);
  const locale = useI18nStore((s) => s.locale);
  useEffect(() => {
    verifyRef.current = verify;
    serverRef.current = server;
  });

  const config = held && held.server === server ? held.config : null;

  const ensureConfig = useCallback((): Promise<CaptchaConfig | null> => {
    const target = serverRef.current;
    if (!target) return Promise.resolve(null);
    const current = heldRef.current;
    if (current && current.server === target) return Promise.resolve(current.config);
    if (request.current && request.current.server === target) return request.current.promise;
    const promise = client
      .request('/api/v1/auth/captcha/config', { auth: false, cache: 'no-store' })
      .then(parseCaptchaConfig, () => null)
      .then((parsed) => {
        if (request.current?.promise === promise) request.current = null;
        if (parsed && serverRef.current === target) {
          heldRef.current = { server: target, config: parsed };
          setHeld(heldRef.current);
        }
        return serverRef.current === target ? parsed : null;
      });
    request.current = { server: target, promise };
    return promise;
  }, [client]);

  // A new server address: the old server's configuration and popup are dropped; no address
  // (none loaded yet) asks nothing.
  useEffect(() => {
    if (heldRef.current && heldRef.current.server !== server) {
      heldRef.current = null;
      setHeld(null);
    }
    if (server) void ensureConfig();
  }, [server, ensureConfig]);

  // Preload the script while the popup may be needed; destroy the popup when that ends.
  useEffect(() => {
    if (!active || !config) return undefined;
    loadAliyunCaptchaSdk(config).catch(() => undefined);
    return () => {
      destroyPopup(instance.current);
      instance.current = null;
    };
  }, [active, config, locale]);

  const open = useCallback(async (): Promise<MessageKey | null> => {
    const cfg = await ensureConfig();
    if (!cfg) return null;
    setOpening(true);
    try {
      await loadAliyunCaptchaSdk(cfg);
      const init = globals().initAliyunCaptcha;
      if (typeof init !== 'function') return 'auth.captchaNotReady';
      destroyPopup(instance.current);
      instance.current = null;
      globals().AliyunCaptchaConfig = { region: cfg.region || 'cn', prefix: cfg.prefix };
      await init({
        SceneId: cfg.scene_id,
        prefix: cfg.prefix,
        region: cfg.region || 'cn',
        mode: 'popup',
        element: '#aliyun-captcha-element',
        button: '#aliyun-captcha-trigger',
        immediate: true,
        captchaVerifyCallback: async (param: string) => {
          try {
            const ok = await verifyRef.current(param);
            return { captchaResult: ok, bizResult: ok };
          } catch {
            return { captchaResult: false, bizResult: false };
          }
        },
        onBizResultCallback: () => undefined,
        getInstance: (inst: AliyunInstance) => {
          instance.current = inst;
        },
        slideStyle: { width: 320, height: 40 },
        language: useI18nStore.getState().locale === 'zh-CN' ? 'cn' : 'en',
      });
      return null;
    } catch (error) {
      return error instanceof CaptchaSdkError ? 'auth.captchaSdkError' : 'auth.captchaLoadFailed';
    } finally {
      setOpening(false);
    }
  }, [ensureConfig]);

  useEffect(
    () => () => {
      destroyPopup(instance.current);
      instance.current = null;
    },
    [],
  );

  return { enabled: config !== null, opening, open, ensureConfig };
}
