// "#" tag suggestions inside a text field, as pure functions: the token at the caret, the
// ranked suggestions and the text once a suggestion is chosen.

import { bareTagName } from '../../domain/taskRules';

export interface TagItem {
  id: string;
  /** With its leading "#". */
  label: string;
  color: string;
}

export type TagSuggestion = { kind: 'tag'; tag: TagItem } | { kind: 'create'; name: string };

export interface TagToken {
  start: number;
  end: number;
  query: string;
}

const MAX_SUGGESTIONS = 8;

/** The "#" word that ends at the caret: "#" at the start or after white space, then neither blanks nor "#". */
export function activeTagToken(text: string, caret: number): TagToken | null {
  const before = text.slice(0, caret);
  const match = /(?:^|\s)#([^\s#]*)$/u.exec(before);
  if (!match) return null;
  const query = match[1] ?? '';
  return { start: caret - query.length - 1, end: caret, query };
}

const bare = (label: string): string => bareTagName(label).toLowerCase();

/** Prefix matches, then other matches, at most 8; then a create entry unless a label equals the query. */
export function rankTagSuggestions(tags: readonly TagItem[], query: string): TagSuggestion[] {
  const wanted = query.toLowerCase();
  const prefix: TagItem[] = [];
  const contains: TagItem[] = [];
  for (const tag of tags) {
    const name = bare(tag.label);
    if (name.startsWith(wanted)) prefix.push(tag);
    else if (name.includes(wanted)) contains.push(tag);
  }
  const out: TagSuggestion[] = [...prefix, ...contains].slice(0, MAX_SUGGESTIONS).map((tag) => ({ kind: 'tag', tag }));
  if (query !== '' && !tags.some((tag) => bare(tag.label) === wanted)) out.push({ kind: 'create', name: query });
  return out;
}

/** The name a suggestion stands for, without "#". */
export function suggestionName(suggestion: TagSuggestion): string {
  return suggestion.kind === 'tag' ? bareTagName(suggestion.tag.label) : suggestion.name;
}

/** The text with the token cut out (and the blank it leaves), and where the caret goes. */
export function removeTagToken(text: string, token: TagToken): { text: string; caret: number } {
  let before = text.slice(0, token.start);
  let after = text.slice(token.end);
  // Between two words one blank stays; at the end the blank before stays too, so the next typed
  // word does not stick to the last one.
  if (/\s$/u.test(before) && /^\s/u.test(after)) before = before.slice(0, -1);
  else if (before === '' && /^\s/u.test(after)) after = after.slice(1);
  return { text: before + after, caret: before.length };
}
