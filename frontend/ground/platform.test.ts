// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { browserPlatform, readStorage, setPlatform, writeStorage } from './platform';

function storageThat(fail: 'nothing' | 'reads' | 'writes'): Storage {
  const data = new Map<string, string>();
  const refuse = (what: typeof fail) => {
    if (fail === what) throw new DOMException('refused', what === 'writes' ? 'QuotaExceededError' : 'SecurityError');
  };
  return {
    get length() {
      return data.size;
    },
    key: (i: number) => [...data.keys()][i] ?? null,
    getItem: (key: string) => (refuse('reads'), data.get(key) ?? null),
    setItem: (key: string, value: string) => (refuse('writes'), void data.set(key, value)),
    removeItem: (key: string) => (refuse('writes'), void data.delete(key)),
    clear: () => data.clear(),
  };
}

afterEach(() => setPlatform(browserPlatform));

describe('the local-storage helper', () => {
  it('writes, reads and removes through the platform', () => {
    const storage = storageThat('nothing');
    setPlatform({ ...browserPlatform, localStorage: () => storage });
    expect(readStorage('k')).toBeNull();
    expect(writeStorage('k', 'v')).toBe(true);
    expect(readStorage('k')).toBe('v');
    expect(writeStorage('k', null)).toBe(true);
    expect(readStorage('k')).toBeNull();
  });

  const unavailable: [string, () => Storage | null][] = [
    ['no storage', () => null],
    [
      'a storage whose access throws',
      () => {
        throw new DOMException('denied', 'SecurityError');
      },
    ],
  ];

  it.each([...unavailable, ['a storage that refuses reads', () => storageThat('reads')]])('reads null from %s', (_what, localStorage) => {
    setPlatform({ ...browserPlatform, localStorage });
    expect(readStorage('k')).toBeNull();
  });

  it.each([...unavailable, ['a full storage', () => storageThat('writes')]])(
    'reports a write to %s as not stored, without throwing',
    (_what, localStorage) => {
      setPlatform({ ...browserPlatform, localStorage });
      expect(writeStorage('k', 'v')).toBe(false);
      expect(writeStorage('k', null)).toBe(false);
    },
  );
});
