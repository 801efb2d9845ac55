import { describe, expect, it } from 'vitest';
import { autoScrollSpeed, idlePointer, reducePointer, swipeLocks, swipeTurn, type PointerEffect, type PointerEvent, type PointerKind, type PointerState, type PressedBlock } from './pointerMachine';

// The grid of these tests: column = floor(x / 100), minute = y (one pixel a minute).
const at = (x: number, y: number) => ({ column: x < 0 ? -1 : Math.floor(x / 100), minute: y });
const block: PressedBlock = { taskId: 'b1', range: { start: 600, end: 660 }, continuesBefore: false, continuesAfter: false };

type Step =
  | ['press', number, number, number, { block?: PressedBlock; resize?: boolean; kind?: PointerKind }?]
  | ['hold', number]
  | ['move', number, number, number]
  | ['up', number, number, number, boolean?]
  | ['cancel']
  | ['click', string, number];

function run(steps: Step[], start: PointerState = idlePointer): { state: PointerState; effects: PointerEffect[] } {
  let state = start;
  const effects: PointerEffect[] = [];
  for (const step of steps) {
    let event: PointerEvent;
    if (step[0] === 'press') {
      const kind: PointerKind = step[4]?.kind ?? 'mouse';
      event = { type: 'press', id: 1, kind, at: step[1], x: step[2], y: step[3], location: at(step[2], step[3]), block: step[4]?.block ?? null, resize: step[4]?.resize ?? false, step: 15 };
    } else if (step[0] === 'hold') event = { type: 'hold', id: 1, at: step[1] };
    else if (step[0] === 'move') event = { type: 'move', id: 1, at: step[1], x: step[2], y: step[3], location: at(step[2], step[3]), step: 15 };
    else if (step[0] === 'up') event = { type: 'release', id: 1, at: step[1], x: step[2], y: step[3], location: at(step[2], step[3]), step: 15, cancel: step[4] ?? false };
    else if (step[0] === 'cancel') event = { type: 'cancel' };
    else event = { type: 'click', taskId: step[1], at: step[2] };
    const out = reducePointer(state, event);
    state = out.state;
    effects.push(...out.effects);
  }
  return { state, effects };
}

const outcome = (effects: PointerEffect[]) =>
  effects
    .filter((e) => e.kind === 'create' || e.kind === 'move' || e.kind === 'open' || e.kind === 'end')
    .map((e) => (e.kind === 'create' ? ['create', e.range] : e.kind === 'move' ? ['move', e.range] : e.kind === 'open' ? ['open', e.taskId] : ['end', e.cancelled]));

describe('pointer machine', () => {
  it.each<[string, Step[], unknown[]]>([
    ['a mouse click at 10:07 creates 10:00-11:00', [['press', 0, 250, 607], ['up', 80, 250, 607]], [['create', { day: 2, start: 600, end: 660 }]]],
    ['a click at 23:40 creates 23:45-24:00', [['press', 0, 250, 1420], ['up', 80, 250, 1420]], [['create', { day: 2, start: 1425, end: 1440 }]]],
    ['a mouse hold without moving also creates an hour', [['press', 0, 250, 600], ['hold', 350], ['up', 400, 250, 600]], [['end', false], ['create', { day: 2, start: 600, end: 660 }]]],
    ['a touch press that moves 11 px scrolls and creates nothing', [['press', 0, 250, 600, { kind: 'touch' }], ['move', 100, 250, 611], ['up', 150, 250, 611]], []],
    ['a long touch tap arms and creates an hour on release', [['press', 0, 250, 600, { kind: 'touch' }], ['hold', 320], ['up', 400, 250, 600]], [['end', false], ['create', { day: 2, start: 600, end: 660 }]]],
    ['a touch tap that never armed but lasted too long creates nothing', [['press', 0, 250, 600, { kind: 'touch' }], ['up', 319 + 2, 250, 600]], []],
    ['a pen within its 16 px tolerance still clicks', [['press', 0, 250, 600, { kind: 'pen' }], ['move', 50, 250, 615], ['up', 80, 250, 615]], [['create', { day: 2, start: 600, end: 660 }]]],
    [
      'a mouse drag beyond 8 px arms at once and creates the dragged range',
      [['press', 0, 250, 600], ['move', 30, 250, 700], ['up', 60, 250, 745]],
      [['end', false], ['create', { day: 2, start: 600, end: 750 }]],
    ],
    [
      'dragging a block to another day moves it',
      [['press', 0, 150, 610, { block }], ['move', 30, 350, 890], ['up', 60, 350, 890]],
      [['end', false], ['move', { day: 3, start: 885, end: 945 }]],
    ],
    [
      'a resize dragged into the next column keeps the last usable end and cancels on release there',
      [['press', 0, 150, 660, { block, resize: true }], ['move', 30, 150, 720], ['move', 40, 250, 800], ['up', 60, 250, 800]],
      [['end', true]],
    ],
    ['Escape during a drag cancels it and writes nothing', [['press', 0, 150, 610, { block }], ['move', 30, 350, 890], ['cancel']], [['end', true]]],
    ['a release outside the columns cancels', [['press', 0, 150, 610, { block }], ['move', 30, 350, 890], ['up', 60, -5, 890]], [['end', true]]],
    ['a click on a block opens it', [['press', 0, 150, 610, { block }], ['up', 40, 150, 610]], [['open', 'b1']]],
    [
      'a click right after a drop is ignored, a later one opens',
      [['press', 0, 150, 610, { block }], ['move', 30, 350, 890], ['up', 60, 350, 890], ['click', 'b1', 200], ['click', 'b1', 600]],
      [['end', false], ['move', { day: 3, start: 885, end: 945 }], ['open', 'b1']],
    ],
    ['a press on a folded band starts nothing', [['press', 0, 250, 100, { block: undefined }], ['up', 10, 250, 100, true]], []],
  ])('%s', (_name, steps, expected) => {
    expect(outcome(run(steps).effects)).toEqual(expected);
  });

  it('publishes a new preview only when the range changes', () => {
    const { effects } = run([['press', 0, 150, 610, { block }], ['move', 30, 150, 640], ['move', 31, 150, 641], ['move', 32, 150, 643], ['move', 33, 150, 660]]);
    const previews = effects.filter((e) => e.kind === 'preview').map((e) => (e.kind === 'preview' ? e.record.current.start : 0));
    expect(previews).toEqual([630, 645]);
  });

  it('two click paths of one press open the task once', () => {
    const { effects } = run([['press', 0, 150, 610, { block }], ['up', 40, 150, 610], ['click', 'b1', 41]]);
    expect(outcome(effects)).toEqual([['open', 'b1']]);
  });

  it('a stale hold timer does not arm a later record', () => {
    let state = run([['press', 0, 250, 600], ['up', 10, 250, 600]]).state;
    state = reducePointer(state, { type: 'press', id: 2, kind: 'mouse', at: 20, x: 250, y: 600, location: at(250, 600), block: null, resize: false, step: 15 }).state;
    expect(reducePointer(state, { type: 'hold', id: 1, at: 350 }).effects).toEqual([]);
  });
});

describe('edge auto-scroll and swipes', () => {
  it.each([
    [100, 0],
    [0, -600],
    [24, -150],
    [500, 150],
    [524, 600],
  ])('pointer at %s in a 0..524 area scrolls at %s px/s', (y, speed) => {
    expect(autoScrollSpeed(0, 524, y)).toBeCloseTo(speed, 6);
  });

  it.each([
    [30, 10, true, 0],
    [28, 0, false, 0],
    [-60, 10, true, 1],
    [60, 10, true, -1],
    [60, 50, false, 0],
  ])('offset %s,%s: locks %s, turns %s', (dx, dy, locks, turn) => {
    expect(swipeLocks(dx, dy)).toBe(locks);
    expect(swipeTurn(dx, dy)).toBe(turn);
  });
});
