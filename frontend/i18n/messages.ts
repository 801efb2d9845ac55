import type { Locale } from './locale';
import type { TextTable } from './texts/types';
import app from './texts/app';
import auth from './texts/auth';
import calendar from './texts/calendar';
import error from './texts/error';
import repeat from './texts/repeat';
import runtime from './texts/runtime';
import settingsA from './texts/settings-a';
import settingsB from './texts/settings-b';
import tasks from './texts/tasks';
import version from './texts/version';
import viewsA from './texts/views-a';
import viewsB from './texts/views-b';
import workspace from './texts/workspace';

/** Namespaces in dictionary order. */
const tables: readonly TextTable[] = [app, auth, calendar, error, repeat, runtime, settingsA, settingsB, tasks, version, viewsA, viewsB, workspace];

/** A message key: a dotted name such as "tasks.add". */
export type MessageKey = string;

export type Messages = Readonly<Record<MessageKey, string>>;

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
