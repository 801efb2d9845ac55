import { isIsoInstant, isObject } from './http';

/**
 * The type of each known payload field of the pushable entity types, by wire name. A pushed
 * field of another type is refused ("invalid_entity"); fields not listed here pass as they are.
 * A `?` kind also takes null.
 */
type Kind = 'text' | 'text?' | 'number' | 'integer' | 'integer?' | 'boolean' | 'instant' | 'instant?' | 'object' | 'object?' | 'texts' | 'integers';

export const ENTITY_FIELDS: Readonly<Record<string, Readonly<Record<string, Kind>>>> = {
  project: { name: 'text', parent_id: 'text?', color_hex: 'text?', icon: 'text?', sort_order: 'number', is_folder: 'boolean' },
  tag: { name: 'text', color_hex: 'text?', opacity: 'number', sort_order: 'number' },
  task: {
    title: 'text',
    content: 'text?',
    project_id: 'text?',
    priority: 'integer',
    tag_ids_json: 'texts',
    sort_order: 'number',
    status: 'text',
    completed_at: 'instant?',
    is_all_day: 'boolean',
    start_at: 'instant?',
    end_at: 'instant?',
    due_at: 'instant?',
    timezone: 'text',
    rrule_json: 'object?',
    reminder_offsets_json: 'integers',
  },
  subtask: { task_id: 'text', title: 'text', is_completed: 'boolean', sort_order: 'number' },
  task_comment: { task_id: 'text', kind: 'text', content: 'text' },
  attachment: { filename: 'text' },
  smart_filter: { name: 'text', icon: 'text?', color_hex: 'text?', query_json: 'object', sort_order: 'number' },
  focus_session: {
    task_id: 'text?',
    mode: 'text',
    status: 'text',
    planned_minutes: 'integer?',
    actual_seconds: 'integer',
    note: 'text?',
    started_at: 'instant',
    ended_at: 'instant?',
  },
  habit: {
    name: 'text',
    icon: 'text',
    color_hex: 'text?',
    sort_order: 'number',
    frequency_json: 'object',
    target_count: 'integer',
    reminder_time: 'text?',
    archived_at: 'instant?',
  },
  habit_checkin: { habit_id: 'text', checkin_date: 'text', timezone: 'text', count: 'integer', note: 'text?' },
};


const CHECKS: Record<string, [(v: unknown) => boolean, string]> = {
  text: [(v) => typeof v === 'string', 'text'],
  number: [(v) => typeof v === 'number' && Number.isFinite(v), 'a number'],
  integer: [(v) => Number.isSafeInteger(v), 'a whole number'],
  boolean: [(v) => typeof v === 'boolean', 'true or false'],
  instant: [isIsoInstant, 'an ISO-8601 instant'],
  object: [isObject, 'an object'],
  texts: [(v) => Array.isArray(v) && v.every((x) => typeof x === 'string'), 'a list of texts'],
  integers: [(v) => Array.isArray(v) && v.every((x) => Number.isSafeInteger(x)), 'a list of whole numbers'],
};

/** What is wrong with a pushed field's value, or undefined when its type is the entity's. */
export function fieldTypeError(entityType: string, field: string, value: unknown): string | undefined {
  const kind = ENTITY_FIELDS[entityType]?.[field];
  if (kind === undefined) return undefined;
  const nullable = kind.endsWith('?');
  if (nullable && value === null) return undefined;
  const [check, what] = CHECKS[nullable ? kind.slice(0, -1) : kind] as [(v: unknown) => boolean, string];
  return check(value) ? undefined : `${field} must be ${what}${nullable ? ' or null' : ''}`;
}
