// Mapping between local records (camelCase keys) and the server's JSON (snake_case keys).
// Keys and type names come from server JSON, so every lookup is an own-key lookup in a Map
// and every rebuilt object gets its keys as own data properties (a key "__proto__" is data,
// never a prototype).

import type { EntityType } from '../ground/entities';

/** Client key -> wire key where the name is fixed rather than left to the rule. */
export const wireFieldNames: ReadonlyMap<string, string> = new Map([
  ['tagIds', 'tag_ids_json'],
  ['reminderOffsets', 'reminder_offsets_json'],
  ['rrule', 'rrule_json'],
  ['query', 'query_json'],
  ['frequency', 'frequency_json'],
  ['isAllDay', 'is_all_day'],
  ['isCompleted', 'is_completed'],
  ['habitId', 'habit_id'],
  ['checkinDate', 'checkin_date'],
  ['taskId', 'task_id'],
  ['userId', 'user_id'],
  ['projectId', 'project_id'],
  ['parentId', 'parent_id'],
  ['colorHex', 'color_hex'],
  ['sortOrder', 'sort_order'],
  ['deletedAt', 'deleted_at'],
  ['createdAt', 'created_at'],
  ['updatedAt', 'updated_at'],
  ['completedAt', 'completed_at'],
  ['startAt', 'start_at'],
  ['endAt', 'end_at'],
  ['dueAt', 'due_at'],
  ['isFolder', 'is_folder'],
  ['targetCount', 'target_count'],
  ['reminderTime', 'reminder_time'],
  ['archivedAt', 'archived_at'],
  ['actualSeconds', 'actual_seconds'],
  ['plannedMinutes', 'planned_minutes'],
  ['startedAt', 'started_at'],
  ['endedAt', 'ended_at'],
  ['mimeType', 'mime_type'],
  ['sizeBytes', 'size_bytes'],
  ['avatarFileId', 'avatar_file_id'],
  ['phoneE164', 'phone_e164'],
]);

const clientFieldNames: ReadonlyMap<string, string> = new Map([...wireFieldNames].map(([c, w]) => [w, c]));

/** Type name -> wire name, for all twelve types. */
export const wireEntityTypes: ReadonlyMap<EntityType, string> = new Map<EntityType, string>([
  ['userProfile', 'user_profile'],
  ['userPreferences', 'user_preference'],
  ['project', 'project'],
  ['tag', 'tag'],
  ['task', 'task'],
  ['subtask', 'subtask'],
  ['taskComment', 'task_comment'],
  ['attachment', 'attachment'],
  ['smartFilter', 'smart_filter'],
  ['focusSession', 'focus_session'],
  ['habit', 'habit'],
  ['habitCheckin', 'habit_checkin'],
]);

const clientEntityTypes: ReadonlyMap<string, EntityType> = new Map(
  [...wireEntityTypes].map(([type, wire]) => [wire, type]),
);

/** The type of a wire name, or undefined. */
export function entityTypeFromWire(wireName: string): EntityType | undefined {
  return clientEntityTypes.get(wireName);
}

/** camelCase -> snake_case by rule: every capital becomes "_" and its lower case. */
export function snakeCase(key: string): string {
  return key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
}

/** snake_case -> camelCase by rule: every "_" followed by a lower-case letter becomes the capital. */
export function camelCase(key: string): string {
  return key.replace(/_([a-z])/g, (_m, c: string) => c.toUpperCase());
}

function isPlainWalkable(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !(value instanceof Date);
}

function rebuild(
  value: Record<string, unknown>,
  mapKey: (key: string) => string,
  mapValue: (key: string, value: unknown) => unknown,
): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value)) {
    const mapped = mapKey(key);
    // defineProperty makes an own data property even for "__proto__".
    Object.defineProperty(out, mapped, {
      value: mapValue(mapped, value[key]),
      enumerable: true,
      writable: true,
      configurable: true,
    });
  }
  return out;
}

/** Client value -> wire value, at every depth. */
export function toWire(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(toWire);
  if (!isPlainWalkable(value)) return value;
  return rebuild(value, (key) => wireFieldNames.get(key) ?? snakeCase(key), (_key, v) => toWire(v));
}

/** Wire value -> client value, at every depth; `entity_type` text values become type names. */
export function fromWire(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(fromWire);
  if (!isPlainWalkable(value)) return value;
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value)) {
    const mapped = clientFieldNames.get(key) ?? camelCase(key);
    let v = fromWire(value[key]);
    if (key === 'entity_type' && typeof v === 'string') v = clientEntityTypes.get(v) ?? v;
    Object.defineProperty(out, mapped, { value: v, enumerable: true, writable: true, configurable: true });
  }
  return out;
}
