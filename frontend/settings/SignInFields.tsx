// The sign-in form's fields: the server address, then the fields of the current way of
// signing in (first administrator, text-message code, password, sign-up).

import { TriangleAlert } from 'lucide-react';
import type { ReactNode } from 'react';
import { useI18n } from '../i18n';
import { isPlainRemoteAddress } from './signInApi';
import { inputClass, type SignIn } from './useSignIn';

export const EXAMPLE_SERVER = 'https://planner.example.com';

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1.5 text-13 font-medium text-secondary">
      <span>{label}</span>
      {children}
    </label>
  );
}

export function ServerField({ signIn }: { signIn: SignIn }) {
  const { t } = useI18n();
  const { state, locked } = signIn;
  const plain = isPlainRemoteAddress(state.address);
  return (
    <Field label={t('auth.serverAddress')}>
      <div className="relative">
        <input
          type="text"
          name="server"
          inputMode="url"
          autoComplete="url"
          spellCheck={false}
          autoCapitalize="off"
          placeholder={EXAMPLE_SERVER}
          value={state.address}
          onChange={(e) => signIn.onAddressChange(e.target.value)}
          onBlur={signIn.onAddressBlur}
          disabled={locked}
          aria-invalid={plain || undefined}
          className={`${inputClass} ${plain ? 'border-priority-medium pr-9' : ''}`}
        />
        {plain && (
          <TriangleAlert
            aria-hidden
            data-testid="plain-http-warning"
            className="pointer-events-none absolute right-3 top-1/2 size-4 -translate-y-1/2 text-priority-medium"
          />
        )}
      </div>
    </Field>
  );
}

export function ModeFields({ signIn }: { signIn: SignIn }) {
  const { t } = useI18n();
  const { mode, field, state, locked, signupMode } = signIn;
  if (mode === 'setup') {
    return (
      <>
        <Field label={t('auth.username')}>
          <input {...field('username')} name="username" autoComplete="username" required />
        </Field>
        <Field label={t('auth.email')}>
          <input {...field('email')} name="email" type="email" autoComplete="email" />
        </Field>
        <Field label={t('auth.password')}>
          <input {...field('password')} name="password" type="password" autoComplete="new-password" required minLength={8} />
        </Field>
        <Field label={t('auth.confirmPassword')}>
          <input {...field('confirm')} name="confirm" type="password" autoComplete="new-password" required minLength={8} />
        </Field>
      </>
    );
  }
  if (mode === 'sms') {
    return (
      <>
        <Field label={t('auth.phone')}>
          <input {...field('phone')} name="phone" type="tel" autoComplete="tel" required />
        </Field>
        <Field label={t('auth.code')}>
          <div className="flex gap-2">
            <input {...field('code')} name="code" inputMode="numeric" autoComplete="one-time-code" pattern="\d{6}" maxLength={6} required />
            <button
              type="button"
              onClick={signIn.requestCode}
              disabled={locked || state.countdown > 0}
              className="h-10 shrink-0 rounded-control border border-hairline bg-surface-subtle px-3 text-13 font-medium text-primary hover:bg-surface-hover disabled:opacity-60"
            >
              {state.countdown > 0 ? t('auth.resendCountdown', { count: state.countdown }) : t('auth.getCode')}
            </button>
          </div>
        </Field>
      </>
    );
  }
  if (mode === 'password') {
    return (
      <>
        <Field label={t('auth.usernameOrEmail')}>
          <input {...field('identifier')} name="identifier" autoComplete="username" required />
        </Field>
        <Field label={t('auth.password')}>
          <input {...field('password')} name="password" type="password" autoComplete="current-password" required />
        </Field>
      </>
    );
  }
  if (mode === 'signup') {
    return (
      <>
        <Field label={t('auth.username')}>
          <input {...field('username')} name="username" autoComplete="username" />
        </Field>
        <Field label={t('auth.email')}>
          <input {...field('email')} name="email" type="email" autoComplete="email" />
        </Field>
        {signupMode === 'invite' && (
          <Field label={t('auth.inviteCode')}>
            <input {...field('invite')} name="invite" placeholder="TOVIMAR-XXXX-XXXX" spellCheck={false} autoCapitalize="characters" required />
          </Field>
        )}
        <Field label={t('auth.password')}>
          <input {...field('password')} name="password" type="password" autoComplete="new-password" required minLength={8} />
        </Field>
      </>
    );
  }
  return null;
}
