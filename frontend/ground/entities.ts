// Synced entity records: the twelve types the planner keeps in the local database and
// exchanges with the server. Local records use camelCase keys; the wire mapping lives in
// apiClient.

/** ISO-8601 instant text in UTC. */
export type IsoInstant = string;

/** Fields every synced record carries. */
export interface EntityBase {
  id: string;
  /** The server's version; 0 while the server has never acknowledged the record. */
  version: number;
  createdAt: IsoInstant;
  updatedAt: IsoInstant;
  /** Null for a live record; set on a tombstone. */
  deletedAt: IsoInstant | null;
}

/** Records owned by a user (every type but the profile). */
export interface OwnedEntity extends EntityBase {
  userId: string;
}

export interface UserProfileRecord extends EntityBase {
  /** E.164 phone number, "" when none. */
  phoneE164: string;
  nickname: string | null;
  bio: string | null;
  avatarFileId: string | null;
}

/** The user's preferences: every preference key is a field of the record; `id` equals `userId`. */
export interface UserPreferencesRecord extends OwnedEntity {
  [preferenceKey: string]: unknown;
}

export interface ProjectRecord extends OwnedEntity {
  name: string;
  parentId: string | null;
  colorHex: string | null;
  icon: string | null;
  sortOrder: number;
  isFolder: boolean;
}

export interface TagRecord extends OwnedEntity {
  /** Never blank. */
  name: string;
  colorHex: string | null;
  opacity: number;
  sortOrder: number;
}

export type TaskStatus = 'todo' | 'completed' | 'abandoned';

export interface TaskRecord extends OwnedEntity {
  title: string;
  content: string | null;
  projectId: string | null;
  /** 0 to 3. */
  priority: number;
  tagIds: string[];
  sortOrder: number;
  status: TaskStatus;
  completedAt: IsoInstant | null;
  isAllDay: boolean;
  startAt: IsoInstant | null;
  endAt: IsoInstant | null;
  dueAt: IsoInstant | null;
  /** IANA zone name. */
  timezone: string;
  rrule: Record<string, unknown> | null;
  reminderOffsets: number[];
}

export interface SubtaskRecord extends OwnedEntity {
  taskId: string;
  title: string;
  isCompleted: boolean;
  sortOrder: number;
}

export type TaskCommentKind = 'comment' | 'log' | 'ai_note';

export interface TaskCommentRecord extends OwnedEntity {
  taskId: string;
  kind: TaskCommentKind;
  content: string;
}

export interface AttachmentRecord extends OwnedEntity {
  taskId: string;
  filename: string;
  mimeType: string;
  sizeBytes: number;
  sha256: string;
}

export interface SmartFilterRecord extends OwnedEntity {
  name: string;
  icon: string | null;
  colorHex: string | null;
  query: Record<string, unknown>;
  sortOrder: number;
}

export type FocusMode = 'pomodoro' | 'stopwatch';
export type FocusStatus = 'running' | 'paused' | 'completed' | 'abandoned';

export interface FocusSessionRecord extends OwnedEntity {
  taskId: string | null;
  mode: FocusMode;
  status: FocusStatus;
  /** Null in stopwatch mode. */
  plannedMinutes: number | null;
  actualSeconds: number;
  note: string | null;
  startedAt: IsoInstant;
  endedAt: IsoInstant | null;
}

export interface HabitRecord extends OwnedEntity {
  name: string;
  icon: string;
  colorHex: string | null;
  sortOrder: number;
  frequency: Record<string, unknown>;
  targetCount: number;
  reminderTime: string | null;
  archivedAt: IsoInstant | null;
}

export interface HabitCheckinRecord extends OwnedEntity {
  habitId: string;
  /** Day key YYYY-MM-DD. */
  checkinDate: string;
  timezone: string;
  count: number;
  note: string | null;
}

/** Record type by entity type name. */
export interface EntityRecordMap {
  userProfile: UserProfileRecord;
  userPreferences: UserPreferencesRecord;
  project: ProjectRecord;
  tag: TagRecord;
  task: TaskRecord;
  subtask: SubtaskRecord;
  taskComment: TaskCommentRecord;
  attachment: AttachmentRecord;
  smartFilter: SmartFilterRecord;
  focusSession: FocusSessionRecord;
  habit: HabitRecord;
  habitCheckin: HabitCheckinRecord;
}

export type EntityType = keyof EntityRecordMap;
export type EntityRecord = EntityRecordMap[EntityType];

/** Local table of each type, in table order. */
export const ENTITY_TABLE_NAMES = {
  userProfile: 'userProfiles',
  userPreferences: 'userPreferences',
  project: 'projects',
  tag: 'tags',
  task: 'tasks',
  subtask: 'subtasks',
  taskComment: 'taskComments',
  attachment: 'attachments',
  smartFilter: 'smartFilters',
  focusSession: 'focusSessions',
  habit: 'habits',
  habitCheckin: 'habitCheckins',
} as const satisfies Record<EntityType, string>;

/** The twelve entity types in table order. */
export const ENTITY_TYPES = Object.keys(ENTITY_TABLE_NAMES) as EntityType[];

const entityTypeSet: ReadonlySet<string> = new Set(ENTITY_TYPES);

/** True for a known entity type name (own names only, never inherited keys). */
export function isEntityType(value: unknown): value is EntityType {
  return typeof value === 'string' && entityTypeSet.has(value);
}

/** One change of one record as the client applies it. */
export type SyncChange =
  | {
      entityType: EntityType;
      entityId: string;
      op: 'upsert';
      payload: EntityRecord;
      seq?: number;
    }
  | {
      entityType: EntityType;
      entityId: string;
      op: 'delete';
      version: number;
      deletedAt: IsoInstant;
      seq?: number;
    };
