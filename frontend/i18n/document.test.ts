import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installDocumentLocale } from './document';
import type { MessageKey } from './messages';
import { accountLanguageKey, DEVICE_LANGUAGE_KEY, initialLanguageState, LANGUAGE_KEY, useI18nStore } from './store';

const SCOPE = JSON.stringify(['https://planner.example.com/', 'user-1']);
const store = () => useI18nStore.getState();

/** A change another window made: write storage, then deliver the event this window would get. */
function otherWindowWrites(key: string | null, value: string | null): void {
  if (key === null) localStorage.clear();
  else if (value === null) localStorage.removeItem(key);
  else localStorage.setItem(key, value);
  window.dispatchEvent(new StorageEvent('storage', { key, newValue: value, storageArea: localStorage }));
}

let undo: (() => void) | undefined;

beforeEach(() => {
  localStorage.clear();
  useI18nStore.setState(initialLanguageState());
});

afterEach(() => {
  undo?.();
  undo = undefined;
  vi.restoreAllMocks();
});

describe('installDocumentLocale', () => {
  it.each<[MessageKey, string, string]>([
    ['app.title', '栖格 · Tovimar', 'Tovimar'],
    ['app.widgetTitle', 'Tovimar 桌面小组件', 'Tovimar Desktop Widget'],
    ['app.reminderTitle', 'Tovimar 提醒', 'Tovimar Reminders'],
  ])('binds the language and the %s title to the locale', (titleKey, zh, en) => {
    store().setLanguage('zh-CN');
    undo = installDocumentLocale(titleKey);
    expect(document.documentElement.lang).toBe('zh-CN');
    expect(document.title).toBe(zh);
    store().setLanguage('en-US');
    expect(document.documentElement.lang).toBe('en');
    expect(document.title).toBe(en);
  });

  it('stops following once undone', () => {
    store().setLanguage('en-US');
    installDocumentLocale('app.title')();
    store().setLanguage('zh-CN');
    expect(document.title).toBe('Tovimar');
    expect(document.documentElement.lang).toBe('en');
  });

  it('follows a change of the device language while the choice is "system"', () => {
    const language = vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-GB');
    useI18nStore.setState(initialLanguageState());
    undo = installDocumentLocale('app.title');
    expect(document.title).toBe('Tovimar');
    language.mockReturnValue('zh-TW');
    window.dispatchEvent(new Event('languagechange'));
    expect(store().locale).toBe('zh-CN');
    expect(document.title).toBe('栖格 · Tovimar');
  });

  describe('without an account', () => {
    it('takes over a choice made in another window', () => {
      undo = installDocumentLocale('app.title');
      localStorage.setItem(DEVICE_LANGUAGE_KEY, JSON.stringify({ preference: 'zh-CN', updatedAt: 42 }));
      otherWindowWrites(LANGUAGE_KEY, 'zh-CN');
      expect(store()).toMatchObject({ preference: 'zh-CN', updatedAt: 42, editCount: 0 });
      expect(document.title).toBe('栖格 · Tovimar');
    });

    it('falls back to "system" when another window clears storage', () => {
      store().setLanguage('zh-CN');
      undo = installDocumentLocale('app.title');
      otherWindowWrites(null, null);
      expect(store()).toMatchObject({ preference: 'system', updatedAt: null });
    });

    it('ignores keys that are not the language', () => {
      store().setLanguage('zh-CN');
      undo = installDocumentLocale('app.title');
      localStorage.setItem(LANGUAGE_KEY, 'en-US');
      otherWindowWrites('tovimar-appearance', '{}');
      expect(store().preference).toBe('zh-CN');
    });
  });

  describe('with an account', () => {
    beforeEach(() => {
      store().selectScope(SCOPE);
      store().setLanguage('zh-CN');
      undo = installDocumentLocale('app.title');
    });

    it('takes a newer copy of the same account', () => {
      const newer = store().updatedAt! + 10;
      otherWindowWrites(accountLanguageKey(SCOPE), JSON.stringify({ preference: 'en-US', updatedAt: newer }));
      expect(store()).toMatchObject({ preference: 'en-US', updatedAt: newer });
      expect(document.documentElement.lang).toBe('en');
    });

    it('ignores an older copy, other accounts and the unscoped keys', () => {
      otherWindowWrites(accountLanguageKey(SCOPE), JSON.stringify({ preference: 'en-US', updatedAt: 1 }));
      otherWindowWrites(accountLanguageKey('["https://planner.example.com/","user-2"]'), JSON.stringify({ preference: 'en-US', updatedAt: Date.now() + 1e6 }));
      otherWindowWrites(LANGUAGE_KEY, 'en-US');
      otherWindowWrites(accountLanguageKey(SCOPE), null);
      expect(store().preference).toBe('zh-CN');
    });
  });
});
