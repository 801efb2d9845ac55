import type { Locale } from './locale';
import type { TextTable } from './texts/types';
import app from './texts/app';
import auth from './texts/auth';
import calendar from './texts/calendar';
import error from './texts/error';
import repeat from './texts/repeat';
import runtime from './texts/runtime';
import settings from './texts/settings';
import tasks from './texts/tasks';
import version from './texts/version';
import views from './texts/views';
import workspace from './texts/workspace';

/** Namespaces in dictionary order. */
const tables = [app, auth, calendar, error, repeat, runtime, settings, tasks, version, views, workspace] as const satisfies readonly TextTable[];

type KeysOf<T> = T extends unknown ? keyof T & string : never;

/** A message key: one of the dictionary's dotted names, such as "tasks.add"; a literal outside it fails the type check. */
export type MessageKey = KeysOf<(typeof tables)[number]>;

/** A dictionary at run time: indexable by any text, since keys may come from stored or server data. */
export type Messages = Readonly<Record<string, string>>;

// Null-prototype maps: even a direct index by an outside key cannot reach Object.prototype.
function build(column: 0 | 1): Messages {
  const out = Object.create(null) as Record<string, string>;
  for (const table of tables) {
    for (const [key, texts] of Object.entries(table)) out[key] = texts[column];
  }
  return Object.freeze(out);
}

export const messagesEnUS: Messages = build(0);
export const messagesZhCN: Messages = build(1);

export const dictionaries: Readonly<Record<Locale, Messages>> = {
  'en-US': messagesEnUS,
  'zh-CN': messagesZhCN,
};

/** Whether a key that came from data (a record, the server, a table built at run time) is in the dictionary. */
export function isMessageKey(key: unknown): key is MessageKey {
  return typeof key === 'string' && Object.hasOwn(messagesEnUS, key);
}
