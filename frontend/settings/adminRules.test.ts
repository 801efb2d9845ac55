// The administration rules as tables: dates, uses, links, the user guards and the window text.
process.env.TZ = 'Asia/Shanghai';

import { describe, expect, it } from 'vitest';
import {
  announcementWindow,
  inviteBody,
  inviteLink,
  isValidMaxUses,
  readMaxUses,
  toIsoOrNull,
  userConfirmKey,
  userPatch,
  userRowRules,
  type AdminUserRecord,
} from './adminRules';

function user(id: string, is_admin: boolean, is_active = true): AdminUserRecord {
  return { id, username: id, email: null, is_admin, is_active, invited_by_code: null, created_at: '2026-01-01T00:00:00Z' };
}

describe('form values', () => {
  it.each([
    ['2026-03-04T10:30', '2026-03-04T02:30:00.000Z'],
    ['2026-01-01T00:00', '2025-12-31T16:00:00.000Z'],
    ['', null],
    ['   ', null],
    ['not a date', null],
    ['2026-13-40T99:99', null],
  ])('the local time %j is sent as %j', (value, iso) => {
    expect(toIsoOrNull(value)).toBe(iso);
  });

  it.each([
    ['1', true, 1],
    ['12', true, 12],
    [' 3 ', true, 3],
    ['', false, 1],
    ['0', false, 1],
    ['-2', false, 1],
    ['2.5', false, 2],
    ['abc', false, 1],
  ])('uses %j: accepted %s, sent as %i', (value, valid, sent) => {
    expect([isValidMaxUses(value), readMaxUses(value)]).toEqual([valid, sent]);
  });

  it('trims the note and sends a blank one as null', () => {
    expect(inviteBody({ maxUses: '4', expiresAt: '', note: '  team  ' })).toEqual({ note: 'team', max_uses: 4, expires_at: null });
    expect(inviteBody({ maxUses: '1', expiresAt: '2026-03-04T10:30', note: '   ' })).toEqual({
      note: null,
      max_uses: 1,
      expires_at: '2026-03-04T02:30:00.000Z',
    });
  });

  it.each([
    ['https://plan.example.org/api/', 'TOVIMAR-AB12-CD34', 'https://plan.example.org/?invite=TOVIMAR-AB12-CD34'],
    ['http://192.168.1.5:8080', 'a b&c=d/e', 'http://192.168.1.5:8080/?invite=a%20b%26c%3Dd%2Fe'],
  ])('the link on %s for %j is %s', (base, code, link) => {
    expect(inviteLink(base, code)).toBe(link);
  });
});

describe('user rows', () => {
  const root = user('root', true);
  const other = user('other', true);
  const plain = user('plain', false);
  const sleeping = user('sleeping', true, false);

  it.each([
    // [row, list, current user, administrator toggle reason, active toggle reason]
    ['the only active administrator, oneself', root, [root, plain], 'root', 'lastAdminHint', 'selfHint'],
    ['the only active administrator, someone else', root, [root, plain, sleeping], 'plain', 'lastAdminHint', 'lastAdminHint'],
    ['oneself beside another active administrator', root, [root, other], 'root', null, 'selfHint'],
    ['another administrator beside oneself', other, [root, other], 'root', null, null],
    ['a plain user', plain, [root, plain], 'root', null, null],
    ['an inactive administrator is not the last one', sleeping, [root, sleeping], 'root', null, null],
    ['no current user known', root, [root, other], undefined, null, null],
  ] as const)('%s', (_, row, list, current, adminReason, activeReason) => {
    const rules = userRowRules(row, list, current);
    const key = (reason: string | null) => (reason ? `settings.admin.users.${reason}` : null);
    expect([rules.adminReason, rules.activeReason]).toEqual([key(adminReason), key(activeReason)]);
    // The row's hint names self first, else the last-administrator rule.
    expect(rules.hint).toBe(key(activeReason));
  });

  it.each([
    [user('a', true, true), 'is_admin', { is_admin: false }, 'confirmDemote'],
    [user('a', false, true), 'is_admin', { is_admin: true }, 'confirmPromote'],
    [user('a', false, true), 'is_active', { is_active: false }, 'confirmDisable'],
    [user('a', true, false), 'is_active', { is_active: true }, 'confirmEnable'],
  ] as const)('%o changing %s sends only %o', (row, flag, body, confirm) => {
    expect(userPatch(row, flag)).toEqual(body);
    expect(userConfirmKey(row, flag)).toBe(`settings.admin.users.${confirm}`);
  });
});

describe('announcement window', () => {
  const format = (iso: string) => iso.slice(0, 10);
  it.each([
    [null, null, null],
    ['2026-01-01T00:00:00Z', null, { from: '2026-01-01', to: '…' }],
    [null, '2026-02-01T00:00:00Z', { from: '…', to: '2026-02-01' }],
    ['2026-01-01T00:00:00Z', '2026-02-01T00:00:00Z', { from: '2026-01-01', to: '2026-02-01' }],
  ])('from %j to %j', (starts_at, ends_at, window) => {
    expect(announcementWindow({ starts_at, ends_at }, format)).toEqual(window);
  });
});
