// @vitest-environment jsdom
// The CAPTCHA hooks against fake provider scripts served on loopback.
import { act, configure, render, renderHook, screen, waitFor } from '@testing-library/react';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../data/apiClient';
import { useI18nStore } from '../i18n';
import { captchaScriptAddresses, CaptchaSdkError, loadAliyunCaptchaSdk, parseCaptchaConfig, useAliyunCaptcha } from './captcha';
import { runAppendedScripts, serveFakeProviders, type FakeProviders } from './testing/fakeCaptchaScripts';
import { TurnstileWidget } from './TurnstileWidget';

// A loaded machine may take a while to answer; the waits fail only when nothing comes.
configure({ asyncUtilTimeout: 10000 });

interface AliyunProbe {
  loads: number;
  configAtLoad: unknown;
  calls: Record<string, unknown>[];
  destroyed: number;
  globalDestroyed: number;
  solve: (param: string) => Promise<{ captchaResult: boolean; bizResult: boolean }>;
}
const probe = () => (window as unknown as { __aliyun: AliyunProbe }).__aliyun;

let providers: FakeProviders;
let stopScripts: () => void;
beforeAll(async () => {
  providers = await serveFakeProviders();
  stopScripts = runAppendedScripts();
  act(() => useI18nStore.getState().setLanguage('en-US'));
});
afterAll(async () => {
  stopScripts();
  await providers.close();
});

describe('parseCaptchaConfig', () => {
  it.each([
    [{ enabled: true, scene_id: 's', prefix: 'p' }, { scene_id: 's', prefix: 'p', region: 'cn' }],
    [{ enabled: true, scene_id: 's', prefix: 'p', region: 'sgp' }, { scene_id: 's', prefix: 'p', region: 'sgp' }],
    [{ enabled: true, scene_id: 's', prefix: 'p', region: '' }, { scene_id: 's', prefix: 'p', region: 'cn' }],
    [{ enabled: true, scene_id: 's', prefix: '' }, null],
    [{ enabled: 'true', scene_id: 's', prefix: 'p' }, null],
    [{ enabled: true, prefix: 'p' }, null],
    [null, null],
    ['enabled', null],
  ])('%j', (body, expected) => {
    expect(parseCaptchaConfig(body)).toEqual(expected);
  });
});

/** A server client whose configured server answers a fixed CAPTCHA configuration. */
function fakeClient(configs: Record<string, unknown>, current: { server: string }) {
  const requests: string[] = [];
  const client = {
    request: vi.fn(async () => {
      requests.push(current.server);
      const body = configs[current.server];
      if (body === undefined) throw new Error('unreachable');
      return body;
    }),
  } as unknown as ApiClient;
  return { client, requests };
}

describe('the Alibaba Cloud popup', () => {
  it('loads its script once per page, and a blocked load fails and is tried afresh next time', async () => {
    const config = { scene_id: 'scene', prefix: 'pre', region: 'cn' };
    await expect(loadAliyunCaptchaSdk(config, providers.missing)).rejects.toBeInstanceOf(CaptchaSdkError);
    expect(document.head.querySelector(`script[src="${providers.missing}"]`)).toBeNull();
    await Promise.all([loadAliyunCaptchaSdk(config, providers.aliyun), loadAliyunCaptchaSdk(config, providers.aliyun)]);
    expect(probe().loads).toBe(1);
    // The provider's configuration global is in place before its script runs.
    expect(probe().configAtLoad).toEqual({ region: 'cn', prefix: 'pre' });
    await loadAliyunCaptchaSdk(config, providers.aliyun);
    expect(document.head.querySelectorAll(`script[src="${providers.aliyun}"]`)).toHaveLength(1);
  });

  it('opens with the provider options, performs the guarded action with the latest callback, and cleans up', async () => {
    captchaScriptAddresses.aliyun = providers.aliyun;
    const current = { server: 'https://a.example' };
    const { client, requests } = fakeClient(
      { 'https://a.example': { enabled: true, scene_id: 'scene-a', prefix: 'pa' } },
      current,
    );
    const first = vi.fn(async (_param: string) => true);
    const { result, rerender, unmount } = renderHook(
      ({ verify }) => useAliyunCaptcha(true, verify, current.server, client),
      { initialProps: { verify: first } },
    );
    await waitFor(() => expect(result.current.enabled).toBe(true));
    // StrictMode or not, one configuration request per server.
    expect(requests).toEqual(['https://a.example']);

    const latest = vi.fn(async (param: string) => param === 'good');
    rerender({ verify: latest });
    let opened: unknown = 'pending';
    await act(async () => {
      opened = await result.current.open();
    });
    expect(opened).toBeNull();
    const options = probe().calls.at(-1)!;
    expect(options).toMatchObject({
      SceneId: 'scene-a',
      prefix: 'pa',
      region: 'cn',
      mode: 'popup',
      element: '#aliyun-captcha-element',
      button: '#aliyun-captcha-trigger',
      immediate: true,
      slideStyle: { width: 320, height: 40 },
      language: 'en',
    });
    await expect(probe().solve('good')).resolves.toEqual({ captchaResult: true, bizResult: true });
    await expect(probe().solve('bad')).resolves.toEqual({ captchaResult: false, bizResult: false });
    expect(first).not.toHaveBeenCalled();
    latest.mockRejectedValueOnce(new Error('boom'));
    await expect(probe().solve('good')).resolves.toEqual({ captchaResult: false, bizResult: false });

    // A change of language destroys the popup and its elements.
    const destroyed = probe().destroyed;
    act(() => useI18nStore.getState().setLanguage('zh-CN'));
    expect(probe().destroyed).toBe(destroyed + 1);
    expect(document.getElementById('aliyunCaptcha-mask')).toBeNull();
    expect(document.getElementById('aliyunCaptcha-window-popup')).toBeNull();
    await act(async () => {
      await result.current.open();
    });
    expect(probe().calls.at(-1)!.language).toBe('cn');
    act(() => useI18nStore.getState().setLanguage('en-US'));
    unmount();
    expect(document.getElementById('aliyunCaptcha-mask')).toBeNull();
  });

  it('holds the configuration per server: another server never uses the previous one', async () => {
    const current = { server: 'https://a.example' };
    const { client, requests } = fakeClient(
      { 'https://a.example': { enabled: true, scene_id: 'scene-a', prefix: 'pa' }, 'https://b.example': { enabled: false } },
      current,
    );
    const verify = async () => true;
    const { result, rerender } = renderHook(({ server }) => useAliyunCaptcha(true, verify, server, client), {
      initialProps: { server: current.server },
    });
    await waitFor(() => expect(result.current.enabled).toBe(true));
    current.server = 'https://b.example';
    rerender({ server: current.server });
    expect(result.current.enabled).toBe(false);
    await waitFor(() => expect(requests).toEqual(['https://a.example', 'https://b.example']));
    let opened: unknown = 'pending';
    const calls = probe().calls.length;
    await act(async () => {
      opened = await result.current.open();
    });
    // Server b has no valid configuration: nothing opens (and a is not asked again).
    expect(opened).toBeNull();
    expect(probe().calls.length).toBe(calls);
    expect(result.current.enabled).toBe(false);
  });
});

describe('TurnstileWidget', () => {
  interface TurnstileProbe {
    renders: Record<string, (token?: string) => void>[];
    removed: string[];
  }
  const turnstile = () => (window as unknown as { __turnstile: TurnstileProbe }).__turnstile;

  it('shows the load failure when the script is refused', async () => {
    captchaScriptAddresses.turnstile = providers.missing;
    render(<TurnstileWidget siteKey="site" onToken={() => undefined} />);
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', "Couldn't load the CAPTCHA. Please try again.");
  });

  it('renders with the site key and language, passes tokens and their expiry, and removes itself', async () => {
    captchaScriptAddresses.turnstile = providers.turnstile;
    const onToken = vi.fn();
    const { unmount } = render(<TurnstileWidget siteKey="site-key" onToken={onToken} />);
    await waitFor(() => expect(turnstile()?.renders).toHaveLength(1));
    const options = turnstile().renders[0]!;
    expect(options).toMatchObject({ sitekey: 'site-key', size: 'flexible', language: 'en' });
    act(() => options.callback!('token-1'));
    act(() => options['expired-callback']!());
    act(() => options['error-callback']!());
    expect(onToken.mock.calls).toEqual([['token-1'], [''], ['']]);
    unmount();
    expect(turnstile().removed).toEqual(['1']);
    // A removed widget's callbacks are ignored.
    act(() => options.callback!('late'));
    expect(onToken).toHaveBeenCalledTimes(3);
  });
});
