// The Turnstile widget: hands each new token up, and an empty text when it expires or fails.
import { useEffect, useRef, useState } from 'react';
import { useI18n } from '../i18n';
import { loadTurnstileScript, providerGlobals, type TurnstileApi } from './captcha';

export interface TurnstileWidgetProps {
  siteKey: string;
  onToken: (token: string) => void;
}

export function TurnstileWidget({ siteKey, onToken }: TurnstileWidgetProps) {
  const { t, locale } = useI18n();
  const host = useRef<HTMLDivElement>(null);
  const onTokenRef = useRef(onToken);
  const [failedFor, setFailedFor] = useState<string | null>(null);
  useEffect(() => {
    onTokenRef.current = onToken;
  });

  useEffect(() => {
    let live = true;
    let widgetId: string | undefined;
    let turnstile: TurnstileApi | undefined;
    loadTurnstileScript().then(
      () => {
        turnstile = providerGlobals().turnstile;
        if (!live || !host.current || !turnstile) return;
        const pass = (token: string) => {
          if (live) onTokenRef.current(token);
        };
        widgetId = turnstile.render(host.current, {
          sitekey: siteKey,
          callback: (token: string) => pass(typeof token === 'string' ? token : ''),
          'expired-callback': () => pass(''),
          'error-callback': () => pass(''),
          size: 'flexible',
          language: locale === 'zh-CN' ? 'zh-cn' : 'en',
        });
      },
      () => {
        if (live) setFailedFor(`${siteKey}|${locale}`);
      },
    );
    return () => {
      live = false;
      if (turnstile && widgetId !== undefined) {
        try {
          turnstile.remove(widgetId);
        } catch {
          // already removed
        }
      }
    };
  }, [siteKey, locale]);

  if (failedFor === `${siteKey}|${locale}`) {
    return (
      <p role="alert" className="text-13 text-priority-high">
        {t('auth.captchaLoadFailed')}
      </p>
    );
  }
  return <div ref={host} data-testid="turnstile-widget" />;
}
