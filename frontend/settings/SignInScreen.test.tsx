// @vitest-environment jsdom
// The sign-in screen against the development planner server, run in-process.
import { act, configure, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { api } from '../data/apiClient';
import { startTestServer, type TestServer } from '../data/testing/server';
import { useI18nStore } from '../i18n';
import { SignInScreen } from './SignInScreen';

// A loaded machine may take a while to answer; the waits fail only when nothing comes.
configure({ asyncUtilTimeout: 10000 });

let server: TestServer;

beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());

beforeEach(async () => {
  await server.control('reset');
  await server.control('config', { auth_mode: 'password', signup_mode: 'open', captcha: 'none' });
  act(() => useI18nStore.getState().setLanguage('en-US'));
  api.setBaseUrl(server.url);
});

afterEach(() => {
  act(() => api.setTokens(null));
  window.history.replaceState(null, '', '/');
});

const user = () => userEvent.setup();
const field = (name: string) => document.querySelector<HTMLInputElement>(`input[name=${name}]`)!;

async function openScreen(): Promise<void> {
  render(<SignInScreen />);
  // The password form of a loaded configuration offers the sign-up switch.
  await screen.findByRole('button', { name: 'Create an account' });
}

describe('SignInScreen', () => {
  it('signs in by password, after showing the text of a wrong one', async () => {
    const account = await server.createUser();
    await openScreen();
    const u = user();
    await u.type(field('identifier'), account.user.username as string);
    await u.type(field('password'), 'wrong password');
    await u.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'The username, email, or password is incorrect.');
    expect(api.getUserId()).toBeUndefined();
    expect(field('password').value).toBe('wrong password');
    expect(field('password').autocomplete).toBe('current-password');

    await u.clear(field('password'));
    await u.type(field('password'), 'password123');
    await u.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(api.getUserId()).toBe(account.user.id));
  });

  it('signs up without signing in, leaving the identifier filled and the password empty', async () => {
    await server.createUser();
    await openScreen();
    const u = user();
    await u.click(screen.getByRole('button', { name: 'Create an account' }));
    await u.type(field('username'), '  fresh-user ');
    await u.type(field('email'), 'fresh@example.com');
    await u.type(field('password'), 'long enough');
    expect(field('password').autocomplete).toBe('new-password');
    await u.click(screen.getByRole('button', { name: 'Sign up' }));
    expect(await screen.findByRole('status')).toHaveProperty('textContent', 'Account created. Sign in to continue.');
    expect(field('identifier').value).toBe('fresh-user');
    expect(field('password').value).toBe('');
    expect(api.getUserId()).toBeUndefined();
  });

  it('blocks sign-up locally while a CAPTCHA provider has given no token', async () => {
    await server.createUser();
    await server.control('config', { captcha: 'turnstile' });
    await openScreen();
    const u = user();
    await u.click(screen.getByRole('button', { name: 'Create an account' }));
    await u.type(field('username'), 'blocked');
    await u.type(field('password'), 'long enough');
    await u.click(screen.getByRole('button', { name: 'Sign up' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'Complete the CAPTCHA first.');
    const admin = await server.control<Parameters<TestServer['call']>[0]>('users', { username: 'captcha-admin', is_admin: true });
    expect(JSON.stringify(await server.call(admin, '/api/v1/admin/users'))).not.toContain('blocked');
  });

  it('switches to the text-message form when the password form meets a text-message server, then signs in by code', async () => {
    await server.createUser();
    await server.control('config', { auth_mode: 'sms' });
    render(<SignInScreen />);
    const u = user();
    // Typing drops any loaded configuration; the form is the password one until one is loaded.
    await u.clear(field('server'));
    await u.type(field('server'), server.url);
    await u.type(field('identifier'), 'someone');
    await u.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(field('phone')).toBeTruthy());
    expect(screen.queryByRole('alert')).toBeNull();

    await u.type(field('phone'), '12345');
    await u.click(screen.getByRole('button', { name: 'Get code' }));
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      'Enter a mainland China mobile number or include your country code.',
    );
    await u.clear(field('phone'));
    await u.type(field('phone'), '139 0000-1111');
    await u.click(screen.getByRole('button', { name: 'Get code' }));
    expect(await screen.findByRole('status')).toHaveProperty('textContent', 'Verification code requested.');
    expect(screen.getByRole('button', { name: /Resend in \d+s/ })).toHaveProperty('disabled', true);
    const response = await fetch(`${server.url}/__test__/sms-code?phone=%2B8613900001111`);
    const { code } = (await response.json()) as { code: string };
    await u.type(field('code'), `${code}99`);
    expect(field('code').value).toBe(code);
    await u.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(api.getUserId()).toBeTruthy());
  });

  it('drops the loaded configuration and the countdown when the address is edited', async () => {
    await server.control('config', { auth_mode: 'sms' });
    render(<SignInScreen />);
    const u = user();
    await waitFor(() => expect(field('phone')).toBeTruthy());
    await u.type(field('phone'), '13900002222');
    await u.click(screen.getByRole('button', { name: 'Get code' }));
    await screen.findByRole('button', { name: /Resend in/ });
    await u.type(field('server'), '/');
    expect(field('phone')).toBeNull();
    expect(field('identifier')).toBeTruthy();
    expect(screen.queryByRole('status')).toBeNull();
    // Loaded again, the text-message form offers a new code at once.
    await u.tab();
    expect(await screen.findByRole('button', { name: 'Get code' })).toHaveProperty('disabled', false);
  });

  it.each([
    ['', 'Enter your server URL.'],
    ['https://planner.example/path', 'Enter a valid API server address, such as https://planner.example.com.'],
  ])('refuses the address %j before sending anything', async (address, text) => {
    render(<SignInScreen />);
    const u = user();
    await u.clear(field('server'));
    if (address) await u.type(field('server'), address);
    await u.type(field('identifier'), 'someone');
    await u.type(field('password'), 'secret');
    await u.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', text);
  });

  it('names a server without a usable configuration unavailable, and keeps it configured', async () => {
    render(<SignInScreen />);
    const u = user();
    await u.clear(field('server'));
    await u.type(field('server'), `${server.url.replace('127.0.0.1', 'localhost')}`);
    await server.control('fault', { path: '/api/v1/auth/config', status: 200, body: { auth_mode: 'magic' } });
    await u.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'Could not connect to the Tovimar server.');
    expect(api.getConfiguredBaseUrl()).toBe(server.url.replace('127.0.0.1', 'localhost'));
  });

  it('tells a first administrator set-up that lost the race to sign in instead', async () => {
    const fresh = await startTestServer();
    try {
      api.setBaseUrl(fresh.url);
      render(<SignInScreen />);
      await screen.findByRole('heading', { name: 'Welcome to Tovimar · Create Admin Account' });
      const u = user();
      await u.type(field('username'), 'late-admin');
      await u.type(field('password'), 'long enough');
      await u.type(field('confirm'), 'long enough');
      await fresh.createUser('early-admin');
      await u.click(screen.getByRole('button', { name: 'Create admin and continue' }));
      expect(await screen.findByRole('status')).toHaveProperty(
        'textContent',
        'Setup has already been completed. Sign in with your account.',
      );
      await waitFor(() => expect(field('identifier')?.value).toBe('late-admin'));
      expect(field('password').value).toBe('');
      expect(api.getUserId()).toBeUndefined();
    } finally {
      await fresh.close();
    }
  });

  it('turns sign-up on for an invite-only server when the address carries an invite, and sends it', async () => {
    await server.createUser();
    await server.control('config', { signup_mode: 'invite' });
    window.history.replaceState(null, '', '/?invite=%20TOVIMAR-AAAA-BBBB%20');
    render(<SignInScreen />);
    await waitFor(() => expect(field('invite')).toBeTruthy());
    expect(field('invite').value).toBe('TOVIMAR-AAAA-BBBB');
    const u = user();
    await u.type(field('username'), 'invited');
    await u.type(field('password'), 'long enough');
    await u.click(screen.getByRole('button', { name: 'Sign up' }));
    // The server knows no such invite: its answer proves the code was sent.
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'The invite code is not valid.');
  });
});

describe('SignInScreen under StrictMode', () => {
  it('loads the start configuration once and keeps it', async () => {
    const { StrictMode } = await import('react');
    await server.control('reset');
    await server.createUser();
    api.setBaseUrl(server.url);
    const seen: string[] = [];
    const realFetch = globalThis.fetch;
    globalThis.fetch = ((input: RequestInfo | URL, init?: RequestInit) => {
      seen.push(String(input instanceof Request ? input.url : input));
      return realFetch(input, init);
    }) as typeof fetch;
    try {
      render(
        <StrictMode>
          <SignInScreen />
        </StrictMode>,
      );
      await screen.findByRole('button', { name: 'Create an account' });
      expect(seen.filter((url) => url.endsWith('/api/v1/auth/config'))).toHaveLength(1);
    } finally {
      globalThis.fetch = realFetch;
    }
  });
});
