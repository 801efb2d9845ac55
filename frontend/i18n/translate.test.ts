import { beforeEach, describe, expect, it } from 'vitest';
import { isMessageKey, messagesEnUS, type MessageKey } from './messages';
import { initialLanguageState, useI18nStore } from './store';
import { translate, translateIn, type MessageParams } from './translate';

describe('translateIn', () => {
  it.each<[string, MessageKey, MessageParams | undefined, string]>([
    ['a value fills its placeholder', 'repeat.everyDays', { count: 3 }, 'Every 3 days'],
    ['no params keeps the braces', 'repeat.everyDays', undefined, 'Every {count} days'],
    ['a null value keeps the placeholder', 'repeat.everyDays', { count: null }, 'Every {count} days'],
    ['an undefined value keeps the placeholder', 'repeat.everyDays', { count: undefined }, 'Every {count} days'],
    ['a missing value keeps the placeholder', 'repeat.everyDays', { other: 1 }, 'Every {count} days'],
    ['zero is a value', 'repeat.everyDays', { count: 0 }, 'Every 0 days'],
    ['several placeholders', 'settings.calendarSync.importResult', { created: 1, updated: 2, skipped: 3 }, '1 created, 2 updated, 3 skipped'],
    ['only some values given', 'settings.calendarSync.importResult', { created: 1 }, '1 created, {updated} updated, {skipped} skipped'],
    ['a value is inserted literally', 'repeat.everyDays', { count: '$& {count} $1' }, 'Every $& {count} $1 days'],
    ['a text without placeholders ignores params', 'tasks.add', { count: 3 }, 'Add'],
    ['an inherited member is no param', 'repeat.everyDays', Object.create({ count: 9 }) as MessageParams, 'Every {count} days'],
  ])('%s', (_what, key, params, expected) => {
    expect(translateIn('en-US', key, params)).toBe(expected);
  });

  it('looks up in the given locale', () => {
    expect(translateIn('zh-CN', 'repeat.everyDays', { count: 3 })).toBe('每 3 天');
    expect(translateIn('en-US', 'app.title')).toBe('Tovimar');
  });

  it.each(['no.such.key', '', 'constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf'])(
    'gives no text for a key outside the dictionary: %j',
    (key) => {
      // A key read from data reaches the lookup unchecked by the compiler.
      expect(translateIn('en-US', key as MessageKey)).toBe('');
      expect(translateIn('zh-CN', key as MessageKey, { count: 1 })).toBe('');
    },
  );

  it('rejects a literal key outside the dictionary at compile time', () => {
    // @ts-expect-error 'views.tasks.typo' is no message key
    expect(translateIn('en-US', 'views.tasks.typo')).toBe('');
  });

  it('leaves the dictionary untouched', () => {
    translateIn('en-US', 'repeat.everyDays', { count: 5 });
    expect(messagesEnUS['repeat.everyDays']).toBe('Every {count} days');
  });
});

describe('isMessageKey', () => {
  it.each<[unknown, boolean]>([
    ['tasks.add', true],
    ['views.widget.docked', true],
    ['tasks.add ', false],
    ['Tasks.add', false],
    ['tasks', false],
    ['', false],
    ['constructor', false],
    ['__proto__', false],
    ['hasOwnProperty', false],
    [null, false],
    [42, false],
  ])('%j -> %s', (key, expected) => {
    expect(isMessageKey(key)).toBe(expected);
  });

  it('admits exactly the keys a lookup finds', () => {
    const fromData: string[] = ['tasks.add', 'no.such.key'];
    expect(fromData.map((k) => (isMessageKey(k) ? translateIn('en-US', k) : null))).toEqual(['Add', null]);
  });
});

describe('translate', () => {
  beforeEach(() => {
    localStorage.clear();
    useI18nStore.setState(initialLanguageState());
  });

  it('follows the current locale', () => {
    useI18nStore.getState().setLanguage('zh-CN');
    expect(translate('views.reminder.taskTitle', { title: '写周报' })).toBe('任务提醒：写周报');
    useI18nStore.getState().setLanguage('en-US');
    expect(translate('views.reminder.taskTitle', { title: 'Weekly report' })).toBe('Task reminder: Weekly report');
  });
});
