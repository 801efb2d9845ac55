// The reminder page's card list: the shell's cards in its order, kept in step by its events.

import type { ReminderCardPayload } from '../shellBridge';

export type CardUpdate = { kind: 'upsert'; card: ReminderCardPayload } | { kind: 'dismiss'; id: string };

/** A card with a known id replaces it in place, another is appended; a dismissal removes it. */
export function applyCardUpdate(cards: readonly ReminderCardPayload[], update: CardUpdate): ReminderCardPayload[] {
  if (update.kind === 'dismiss') return cards.filter((card) => card.id !== update.id);
  const at = cards.findIndex((card) => card.id === update.card.id);
  if (at < 0) return [...cards, update.card];
  return cards.map((card, i) => (i === at ? update.card : card));
}

export const VISIBLE_CARDS = 3;

export function visibleCards(cards: readonly ReminderCardPayload[]): { visible: ReminderCardPayload[]; overflow: number } {
  return { visible: cards.slice(0, VISIBLE_CARDS), overflow: Math.max(0, cards.length - VISIBLE_CARDS) };
}
