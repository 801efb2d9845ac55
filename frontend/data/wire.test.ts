// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { fromWire, toWire } from './wire';

describe('wire mapping', () => {
  it('maps table keys, rule keys and nested JSON fields both ways', () => {
    const record = {
      id: 't1',
      tagIds: ['a', 'b'],
      isAllDay: true,
      rrule: { freq: 'WEEKLY', byDay: ['MO'] },
      someNewField: 1,
      createdAt: new Date(0),
    };
    const wire = toWire(record) as Record<string, unknown>;
    expect(wire).toEqual({
      id: 't1',
      tag_ids_json: ['a', 'b'],
      is_all_day: true,
      rrule_json: { freq: 'WEEKLY', by_day: ['MO'] },
      some_new_field: 1,
      created_at: new Date(0),
    });
    expect(wire.created_at).toBe(record.createdAt);
    expect(fromWire(wire)).toEqual(record);
  });

  it.each([
    ['reminder_offsets', 'reminderOffsets'],
    ['tag_ids_json', 'tagIds'],
    ['query_json', 'query'],
    ['phone_e164', 'phoneE164'],
    ['a_1b', 'a_1b'],
  ])('fromWire key %s -> %s', (wireKey, clientKey) => {
    expect(Object.keys(fromWire({ [wireKey]: 1 }) as object)).toEqual([clientKey]);
  });

  it('maps entity_type values only, unknown names unchanged', () => {
    expect(fromWire({ entity_type: 'habit_checkin', title: 'habit_checkin' })).toEqual({
      entityType: 'habitCheckin',
      title: 'habit_checkin',
    });
    expect(fromWire({ entity_type: 'task' })).toEqual({ entityType: 'task' });
    expect(fromWire({ entity_type: 'widgets' })).toEqual({ entityType: 'widgets' });
    expect(fromWire({ entity_type: 'constructor' })).toEqual({ entityType: 'constructor' });
    // A nested tagIds inside a smart filter query travels under the table's name.
    expect(toWire({ query: { tagIds: ['x'] } })).toEqual({ query_json: { tag_ids_json: ['x'] } });
  });

  it('keeps server keys as own data: no prototype replacement, no inherited names', () => {
    const hostile = JSON.parse('{"__proto__": {"polluted": true}, "constructor": "x", "to_string": 1}') as unknown;
    const mapped = fromWire(hostile) as Record<string, unknown>;
    expect(Object.getPrototypeOf(mapped)).toBe(Object.prototype);
    expect((mapped as { polluted?: unknown }).polluted).toBeUndefined();
    expect(Object.keys(mapped)).toEqual(['_Proto__', 'constructor', 'toString']);
    expect(mapped.constructor).toBe('x');
    expect(mapped.toString).toBe(1);
    const back = toWire(JSON.parse('{"__proto__": {"polluted": true}}')) as Record<string, unknown>;
    expect(Object.getPrototypeOf(back)).toBe(Object.prototype);
    expect(Object.hasOwn(back, '__proto__')).toBe(true);
    expect(({} as { polluted?: unknown }).polluted).toBeUndefined();
  });
});
