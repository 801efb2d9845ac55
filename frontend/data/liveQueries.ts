// Live record lists that follow the local database by changed keys. One list per database, table
// and user is shared by every reader in the window: it is read once through the narrowest index
// the table has (`userId` where there is one), and after that each committed write (in this
// window or, through Dexie's broadcast, in another) re-reads only the records it touched.

import { Dexie, type IntervalTree, type IntervalTreeNode, type ObservabilitySet } from 'dexie';
import type { EntityRecord, EntityRecordMap, EntityType } from '../ground/entities';
import { sameStoredValue, type AnyEntityTable, type LocalDatabase } from './localDatabase';

/** Whether a record is one of the user's live records shown by the views. */
export function isVisibleRecord(entityType: EntityType, record: Record<string, unknown>, userId: string): boolean {
  if (!userId || record.deletedAt) return false;
  if (entityType === 'userProfile') return record.id === userId;
  if (record.userId !== userId) return false;
  // A tag without a name cannot be shown or chosen; the server may still hold one.
  if (entityType === 'tag') return typeof record.name === 'string' && record.name.trim() !== '';
  return true;
}

/** Above this many changed keys one read of the whole list is cheaper than reading them one by one. */
const KEYED_READ_LIMIT = 2000;

type Row = EntityRecord & Record<string, unknown>;

/**
 * The primary keys a committed write touched, from Dexie's record of the mutated parts; 'all'
 * when it names a range rather than keys (a clear, a bulk write of 50 records or more, a new
 * database), null when the table was not touched.
 */
export function changedKeys(parts: ObservabilitySet, databaseName: string, tableName: string): Set<string> | 'all' | null {
  if ((parts as { all?: unknown }).all) return 'all';
  const prefix = `idb://${databaseName}/${tableName}/`;
  let keys: Set<string> | null = null;
  for (const part of [prefix, `${prefix}:dels`]) {
    const tree = parts[part];
    if (!tree) continue;
    keys ??= new Set();
    if (!collectKeys(tree, keys)) return 'all';
  }
  return keys;
}

function collectKeys(node: IntervalTree | IntervalTreeNode | null | undefined, into: Set<string>): boolean {
  if (!node || !('from' in node)) return true;
  if (typeof node.from !== 'string' || node.from !== node.to) return false;
  into.add(node.from);
  return collectKeys(node.l, into) && collectKeys(node.r, into);
}

/** A shared live list of one table's records that pass `keep`, in primary key order. */
class LiveList {
  private readonly byId = new Map<string, Row>();
  private order: string[] = [];
  private list: Row[] | null = null;
  private readonly listeners = new Set<(records: readonly Row[]) => void>();
  private dirty: Set<string> | 'all' | null = 'all';
  private reading = false;
  private closed = false;

  constructor(
    private readonly database: LocalDatabase,
    private readonly table: AnyEntityTable,
    private readonly readAll: () => Promise<Row[]>,
    private readonly keep: (record: Row) => boolean,
    private readonly onIdle: () => void,
  ) {
    Dexie.on.storagemutated.subscribe(this.onMutated);
    void this.pump();
  }

  /** The latest list; null before the first read. */
  current(): readonly Row[] | null {
    return this.list;
  }

  subscribe(listener: (records: readonly Row[]) => void): () => void {
    this.listeners.add(listener);
    if (this.list) listener(this.list);
    return () => {
      this.listeners.delete(listener);
      // A reader that leaves and comes back in the same turn (a remount) keeps the list.
      if (this.listeners.size === 0) {
        void Promise.resolve().then(() => {
          if (this.listeners.size === 0) this.close();
        });
      }
    };
  }

  private close(): void {
    if (this.closed) return;
    this.closed = true;
    Dexie.on.storagemutated.unsubscribe(this.onMutated);
    this.onIdle();
  }

  private readonly onMutated = (parts: ObservabilitySet): void => {
    const keys = changedKeys(parts, this.database.name, this.table.name);
    if (!keys) return;
    if (keys === 'all' || this.dirty === 'all') this.dirty = 'all';
    else if (this.dirty) for (const key of keys) this.dirty.add(key);
    else this.dirty = keys;
    void this.pump();
  };

  // One read at a time, each begun after the writes it follows committed, so a later read never
  // hands out older records than an earlier one.
  private async pump(): Promise<void> {
    if (this.reading) return;
    this.reading = true;
    try {
      while (this.dirty && !this.closed) {
        const work = this.dirty;
        this.dirty = null;
        const changed =
          work === 'all' || work.size > KEYED_READ_LIMIT ? this.replace(await this.readAll()) : this.update([...work], await this.table.bulkGet([...work]));
        if ((changed || !this.list) && !this.closed) {
          this.list = this.order.map((id) => this.byId.get(id)!);
          for (const listener of [...this.listeners]) listener(this.list);
        }
      }
    } catch (error) {
      if (!this.closed) console.error('Tovimar local data subscription failed', error);
    } finally {
      this.reading = false;
    }
  }

  /** Takes a whole read; records equal to the ones held keep their objects. */
  private replace(records: Row[]): boolean {
    let changed = false;
    const next = new Map<string, Row>();
    const order: string[] = [];
    for (const record of records) {
      if (!this.keep(record)) continue;
      const held = this.byId.get(record.id);
      if (held && sameStoredValue(held, record)) next.set(record.id, held);
      else {
        next.set(record.id, record);
        changed = true;
      }
      order.push(record.id);
    }
    // Primary key order, as IndexedDB gives it (code units, like string comparison).
    order.sort(compareKeys);
    changed ||= order.length !== this.order.length || order.some((id, i) => id !== this.order[i]);
    this.byId.clear();
    for (const [id, record] of next) this.byId.set(id, record);
    this.order = order;
    return changed;
  }

  private update(keys: string[], records: (Row | undefined)[]): boolean {
    let changed = false;
    keys.forEach((id, i) => {
      const record = records[i];
      const held = this.byId.get(id);
      if (record && this.keep(record)) {
        if (held && sameStoredValue(held, record)) return;
        if (!held) this.order.splice(insertionPoint(this.order, id), 0, id);
        this.byId.set(id, record);
        changed = true;
      } else if (held) {
        this.byId.delete(id);
        this.order.splice(insertionPoint(this.order, id), 1);
        changed = true;
      }
    });
    return changed;
  }
}

function compareKeys(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function insertionPoint(sorted: readonly string[], id: string): number {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (sorted[middle]! < id) low = middle + 1;
    else high = middle;
  }
  return low;
}

const lists = new WeakMap<LocalDatabase, Map<string, LiveList>>();

/** What a live list offers its readers. */
export interface LiveRecords<T> {
  /** The latest list, or null before the first read. */
  current(): readonly T[] | null;
  /** Calls back with every new list, at once when there is one; -> the unsubscribe function. */
  subscribe(listener: (records: readonly T[]) => void): () => void;
}

/** The shared live list of the user's visible records of a type in a database, in table key order. */
export function liveEntityRecords<T extends EntityType>(database: LocalDatabase, entityType: T, userId: string): LiveRecords<EntityRecordMap[T]> {
  const table = database.entityTable(entityType);
  if (!table) throw new Error('Invalid sync entity');
  let byKey = lists.get(database);
  if (!byKey) {
    byKey = new Map();
    lists.set(database, byKey);
  }
  const key = `${entityType}\u0000${userId}`;
  let list = byKey.get(key);
  if (!list) {
    const owned = byKey;
    // The user's records through the `userId` index where the table has one.
    const readAll = Object.hasOwn(table.schema.idxByName, 'userId')
      ? () => table.where('userId').equals(userId).toArray()
      : () => table.toArray();
    const created: LiveList = new LiveList(
      database,
      table,
      readAll,
      (record) => isVisibleRecord(entityType, record, userId),
      () => {
        if (owned.get(key) === created) owned.delete(key);
      },
    );
    list = created;
    byKey.set(key, list);
  }
  return list as unknown as LiveRecords<EntityRecordMap[T]>;
}
