import { act, render, screen } from '@testing-library/react';
import { beforeEach, expect, it } from 'vitest';
import { initialLanguageState, useI18nStore } from './store';
import { useI18n } from './useI18n';

function Probe() {
  const { t, locale, intlLocale, isZh, isEn, preference, setLanguage } = useI18n();
  return (
    <button type="button" onClick={() => setLanguage(isZh ? 'en-US' : 'zh-CN')}>
      {[t('views.reminder.queued', { count: 2 }), locale, intlLocale, String(isZh), String(isEn), preference].join('|')}
    </button>
  );
}

beforeEach(() => {
  localStorage.clear();
  useI18nStore.setState(initialLanguageState());
  useI18nStore.getState().setLanguage('en-US');
});

it('renders in the current locale and follows a change', () => {
  render(<Probe />);
  const button = screen.getByRole('button');
  expect(button.textContent).toBe('2 more reminders|en-US|en-US|false|true|en-US');
  act(() => button.click());
  expect(button.textContent).toBe('还有 2 条提醒|zh-CN|zh-CN|true|false|zh-CN');
  act(() => useI18nStore.getState().setLanguage('en-US'));
  expect(button.textContent).toBe('2 more reminders|en-US|en-US|false|true|en-US');
});
