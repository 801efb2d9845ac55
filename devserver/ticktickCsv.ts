// Reading a TickTick (Dida365) CSV backup: a few lines about the export, then a header row
// ("Folder Name", "List Name", "Title", ...) and one row per task.

export const MAX_CSV_ROWS = 10000;

export class CsvFormatError extends Error {}
export class CsvLimitError extends Error {}

export interface CsvTask {
  /** The backup's own task id, so that a second import of the same backup adds nothing. */
  sourceId: string | null;
  listName: string | null;
  tags: string[];
  fields: {
    title: string;
    content: string | null;
    priority: number;
    status: 'todo' | 'completed' | 'abandoned';
    completed_at: string | null;
    is_all_day: boolean;
    start_at: string | null;
    end_at: string | null;
    due_at: string | null;
    timezone: string;
    created_at?: string;
  };
}

export interface ParsedCsv {
  tasks: CsvTask[];
  /** Rows without a title. */
  skipped: number;
}

/** The rows of a CSV text (RFC 4180: quoted fields may hold commas, quotes and line breaks). */
export function csvRows(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i] as string;
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        i++;
      } else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"' && field === '') quoted = true;
    else if (c === ',') {
      row.push(field);
      field = '';
    } else if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') i++;
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
    } else field += c;
  }
  if (quoted) throw new CsvFormatError('A quoted field is not closed');
  if (field !== '' || row.length > 0) {
    row.push(field);
    rows.push(row);
  }
  return rows;
}

const PRIORITIES: Record<string, number> = { '0': 0, '1': 1, '3': 2, '5': 3 };

function isTimeZone(name: string): boolean {
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: name });
    return true;
  } catch {
    return false;
  }
}

/** "2023-05-01T08:00:00+0000" (the backup's form) or any ISO time; nothing when empty or unreadable. */
export function backupTime(value: string | undefined): string | null {
  const text = (value ?? '').trim().replace(' ', 'T').replace(/([+-]\d{2})(\d{2})$/, '$1:$2');
  if (!/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/.test(text)) return null;
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? null : new Date(ms).toISOString();
}

/** Reads the tasks of a backup; throws `CsvFormatError` for a file that is not one, `CsvLimitError` past the row limit. */
export function parseTickTickCsv(bytes: Uint8Array): ParsedCsv {
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes).replace(/^\uFEFF/, '');
  } catch {
    throw new CsvFormatError('The file is not UTF-8 text');
  }
  const rows = csvRows(text);
  const headerIndex = rows.findIndex((row) => row.some((cell) => cell.trim() === 'Title') && row.some((cell) => ['List Name', 'Status', 'Kind'].includes(cell.trim())));
  if (headerIndex < 0) throw new CsvFormatError('The file is not a TickTick backup: no header row with the Title, List Name and Status columns');
  const header = (rows[headerIndex] as string[]).map((cell) => cell.trim());
  const column = (name: string) => header.indexOf(name);
  const at = (row: string[], name: string) => {
    const index = column(name);
    return index < 0 ? '' : (row[index] ?? '').trim();
  };
  const body = rows.slice(headerIndex + 1).filter((row) => row.some((cell) => cell.trim() !== ''));
  if (body.length > MAX_CSV_ROWS) throw new CsvLimitError(`At most ${MAX_CSV_ROWS} rows can be imported at once`);

  const tasks: CsvTask[] = [];
  let skipped = 0;
  for (const row of body) {
    const title = at(row, 'Title');
    if (!title) {
      skipped += 1;
      continue;
    }
    const zone = at(row, 'Timezone');
    const statusCode = at(row, 'Status');
    const status = statusCode === '1' || statusCode === '2' ? 'completed' : statusCode === '-1' ? 'abandoned' : 'todo';
    const start = backupTime(at(row, 'Start Date'));
    const due = backupTime(at(row, 'Due Date'));
    const span = start !== null && due !== null && start !== due;
    const created = backupTime(at(row, 'Created Time'));
    const content = at(row, 'Content');
    const list = at(row, 'List Name');
    tasks.push({
      sourceId: at(row, 'taskId') || null,
      listName: list && list.toLowerCase() !== 'inbox' ? list.slice(0, 200) : null,
      tags: [...new Set(at(row, 'Tags').split(',').map((tag) => tag.trim().replace(/^#+/, '')).filter(Boolean))].slice(0, 50),
      fields: {
        title: title.slice(0, 500),
        content: content ? content.slice(0, 20000) : null,
        priority: PRIORITIES[at(row, 'Priority')] ?? 0,
        status,
        completed_at: status === 'todo' ? null : backupTime(at(row, 'Completed Time')),
        is_all_day: at(row, 'Is All Day').toLowerCase() === 'true' && (start ?? due) !== null,
        // The backup gives a start only for a span; a task with a due date alone is due then.
        start_at: span ? start : null,
        end_at: span ? due : null,
        due_at: start ?? due,
        timezone: zone && isTimeZone(zone) ? zone : 'UTC',
        ...(created ? { created_at: created } : {}),
      },
    });
  }
  return { tasks, skipped };
}
