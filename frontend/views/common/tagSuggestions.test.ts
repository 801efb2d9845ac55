import { describe, expect, it } from 'vitest';
import { activeTagToken, rankTagSuggestions, removeTagToken, type TagItem } from './tagSuggestions';

const tag = (label: string): TagItem => ({ id: label, label, color: '#000000' });

describe('tag suggestions', () => {
  it.each([
    ['#wo', 3, { start: 0, end: 3, query: 'wo' }],
    ['call #wo', 8, { start: 5, end: 8, query: 'wo' }],
    ['call #', 6, { start: 5, end: 6, query: '' }],
    ['a#wo', 4, null],
    ['#a#b', 4, null],
    ['#work done', 10, null],
    ['#work done', 3, { start: 0, end: 3, query: 'wo' }],
  ])('token of %j at %i', (text, caret, token) => {
    expect(activeTagToken(text, caret)).toEqual(token);
  });

  it('ranks prefix matches before other matches, at most 8, then offers to create', () => {
    const tags = ['#network', '#Work', '#homework', ...Array.from({ length: 9 }, (_, i) => `#work${i}`)].map(tag);
    const ranked = rankTagSuggestions(tags, 'wor');
    expect(ranked.slice(0, 3).map((s) => (s.kind === 'tag' ? s.tag.label : s.name))).toEqual(['#Work', '#work0', '#work1']);
    expect(ranked.filter((s) => s.kind === 'tag')).toHaveLength(8);
    expect(ranked.at(-1)).toEqual({ kind: 'create', name: 'wor' });
  });

  it('a bare "#" offers the first tags and no create entry; an exact label in any case offers no create entry', () => {
    const tags = ['#a', '#b'].map(tag);
    expect(rankTagSuggestions(tags, '').map((s) => s.kind)).toEqual(['tag', 'tag']);
    expect(rankTagSuggestions(tags, 'A').map((s) => s.kind)).toEqual(['tag']);
  });

  it.each([
    ['between two words leaves one blank, caret after the first word', 'buy #gro milk', { start: 4, end: 8, query: 'gro' }, 'buy milk', 3],
    ['at the end keeps the blank before it, caret after it', 'buy #gro', { start: 4, end: 8, query: 'gro' }, 'buy ', 4],
    ['at the start drops the blank after it', '#gro milk', { start: 0, end: 4, query: 'gro' }, 'milk', 0],
    ['alone', '#gro', { start: 0, end: 4, query: 'gro' }, '', 0],
  ])('removing a token %s', (_, text, token, expected, caret) => {
    expect(removeTagToken(text, token)).toEqual({ text: expected, caret });
  });
});
