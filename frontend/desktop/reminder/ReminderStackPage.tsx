// The reminder window's page: the shell's cards, newest last, three at a time with a "+N"
// pill for the rest; each card closes itself after 30 s of the pointer not resting on the stack.
import { AnimatePresence } from 'framer-motion';
import { useEffect, useRef, useState } from 'react';
import {
  dismissDesktopReminderCard,
  listDesktopReminderCards,
  onReminderCardDismiss,
  onReminderCardUpsert,
  reminderCardAction,
  type ReminderCardPayload,
  type UnlistenFn,
} from '../shellBridge';
import { applyCardUpdate, visibleCards, type CardUpdate } from './cardList';
import { ReminderCard } from './ReminderCard';
import { useAutoDismissTimer } from './useAutoDismissTimer';
import { useHeightReports } from './useHeightReports';

/** Subscribes, then lists; updates during the list call are applied on top of it in order. */
function useShellCards(): ReminderCardPayload[] {
  const [cards, setCards] = useState<ReminderCardPayload[]>([]);
  useEffect(() => {
    let live = true;
    let phase: 'subscribing' | 'listing' | 'live' = 'subscribing';
    const queued: CardUpdate[] = [];
    const receive = (update: CardUpdate): void => {
      if (!live || phase === 'subscribing') return; // the list will contain it
      if (phase === 'listing') queued.push(update);
      else setCards((current) => applyCardUpdate(current, update));
    };
    const subscriptions: Promise<UnlistenFn>[] = [
      onReminderCardUpsert((card) => receive({ kind: 'upsert', card })),
      onReminderCardDismiss<{ id: string }>((payload) => receive({ kind: 'dismiss', id: payload.id })),
    ];
    void Promise.allSettled(subscriptions).then(async () => {
      if (!live) return;
      phase = 'listing';
      const listed = await listDesktopReminderCards().catch(() => [] as ReminderCardPayload[]);
      if (!live) return;
      setCards(queued.reduce(applyCardUpdate, Array.isArray(listed) ? listed : []));
      queued.length = 0;
      phase = 'live';
    });
    return () => {
      live = false;
      for (const subscription of subscriptions) void subscription.then((unlisten) => unlisten(), () => undefined);
    };
  }, []);
  return cards;
}

function DesktopReminderCard({ card, overflow, paused }: { card: ReminderCardPayload; overflow: number; paused: boolean }) {
  const act = (action: 'open' | 'complete' | 'snooze'): void => {
    reminderCardAction(card.id, card.taskId, action).catch((error: unknown) =>
      console.error('Tovimar reminder card action failed', error),
    );
  };
  const close = (): void => {
    dismissDesktopReminderCard(card.id).catch((error: unknown) => console.error('Tovimar reminder card dismiss failed', error));
  };
  useAutoDismissTimer(paused, close);
  return (
    <ReminderCard
      card={card}
      overflow={overflow}
      onOpen={() => act('open')}
      onComplete={() => act('complete')}
      onSnooze={() => act('snooze')}
      onClose={close}
    />
  );
}

export function ReminderStackPage() {
  const cards = useShellCards();
  const [hovered, setHovered] = useState(false);
  const stack = useRef<HTMLDivElement>(null);
  useHeightReports(stack, cards.length);
  const { visible, overflow } = visibleCards(cards);
  return (
    <div
      ref={stack}
      data-testid="reminder-stack"
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
      className="fixed inset-x-0 bottom-0 flex flex-col items-end gap-3 p-6"
    >
      <AnimatePresence initial={false}>
        {visible.map((card) => (
          <DesktopReminderCard key={card.id} card={card} overflow={overflow} paused={hovered} />
        ))}
      </AnimatePresence>
      {overflow > 0 && (
        <span className="rounded-full bg-[#17181B] px-[10px] py-[4px] text-[11px] text-white dark:bg-slate-500/80">+{overflow}</span>
      )}
    </div>
  );
}
