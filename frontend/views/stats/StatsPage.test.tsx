import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../i18n';
import { StatsPage, type StatsPageProps } from './StatsPage';
import { defaultStatsCanvas, STATS_CANVAS_KEY } from './statsModel';

function setup(extra: Partial<StatsPageProps> = {}) {
  const onSaveCanvas = vi.fn();
  const props: StatsPageProps = { tasks: [], habits: [], focusLogs: [], customLists: [], checkins: [], now: new Date(2026, 2, 10), onSaveCanvas, ...extra };
  const view = render(<StatsPage {...props} />);
  const tiles = () => [...document.querySelectorAll('[data-widget-id]')].map((e) => e.getAttribute('data-widget-id'));
  return { onSaveCanvas, tiles, rerender: (more: Partial<StatsPageProps>) => view.rerender(<StatsPage {...props} {...more} />) };
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe('statistics canvas', () => {
  it('starts with the default tiles, then the local copy while the account has no layout', () => {
    expect(setup().tiles()).toEqual(defaultStatsCanvas().map((w) => w.id));
    document.body.innerHTML = '';
    localStorage.setItem(STATS_CANVAS_KEY, JSON.stringify([{ id: 'x', type: 'kpi' }]));
    expect(setup().tiles()).toEqual(['x']);
  });

  it('opens on the account’s layout when the local copy is older, without saving it back', () => {
    // The local copy is only written while the page is open; another device may have changed the
    // layout since.
    localStorage.setItem(STATS_CANVAS_KEY, JSON.stringify([{ id: 'x', type: 'kpi' }]));
    const { onSaveCanvas, tiles } = setup({ savedCanvas: [{ id: 'y', type: 'bar' }] });
    expect(tiles()).toEqual(['y']);
    expect(JSON.parse(localStorage.getItem(STATS_CANVAS_KEY)!).map((w: { id: string }) => w.id)).toEqual(['y']);
    expect(onSaveCanvas).not.toHaveBeenCalled();
    expect(screen.queryByRole('button', { name: translate('views.stats.undoLast') })).toBeNull();
  });

  it('falls back to the account when the local copy is unreadable', () => {
    localStorage.setItem(STATS_CANVAS_KEY, '{not json');
    expect(setup({ savedCanvas: [{ id: 'y', type: 'bar' }] }).tiles()).toEqual(['y']);
  });

  it('takes a remote layout without saving it back or adding an undo step', () => {
    const { onSaveCanvas, tiles, rerender } = setup();
    rerender({ savedCanvas: [{ id: 'r', type: 'donut' }] });
    expect(tiles()).toEqual(['r']);
    expect(onSaveCanvas).not.toHaveBeenCalled();
    expect(screen.queryByRole('button', { name: translate('views.stats.undoLast') })).toBeNull();
    expect(JSON.parse(localStorage.getItem(STATS_CANVAS_KEY)!)[0].id).toBe('r');
  });

  it('deletes and moves tiles in edit mode, saving each change, and undoes with Ctrl+Z', () => {
    const { onSaveCanvas, tiles } = setup();
    fireEvent.click(screen.getByRole('button', { name: translate('views.stats.editCanvas') }));
    fireEvent.click(screen.getAllByRole('button', { name: translate('views.stats.deleteChart') })[0]!);
    fireEvent.click(screen.getAllByRole('button', { name: translate('views.stats.moveDown') })[0]!);
    expect(tiles().slice(0, 2)).toEqual(['kpi-habits', 'kpi-tasks']);
    expect(onSaveCanvas).toHaveBeenCalledTimes(2);
    fireEvent.keyDown(window, { key: 'z', ctrlKey: true });
    expect(tiles().slice(0, 2)).toEqual(['kpi-tasks', 'kpi-habits']);
    expect(screen.getByRole('status').textContent).toBe(translate('views.stats.undoToast'));
    act(() => vi.advanceTimersByTime(1_800));
    expect(screen.queryByRole('status')).toBeNull();
    fireEvent.keyDown(window, { key: 'z', ctrlKey: true });
    expect(tiles()).toEqual(defaultStatsCanvas().map((w) => w.id));
    expect(onSaveCanvas).toHaveBeenLastCalledWith(defaultStatsCanvas());
  });

  it('adds a chart only when its editor is saved', () => {
    const { tiles } = setup();
    fireEvent.click(screen.getByRole('button', { name: translate('views.stats.addChart') }));
    fireEvent.click(screen.getByRole('menuitem', { name: translate('views.stats.heatmap') }));
    expect(tiles()).toHaveLength(6);
    fireEvent.click(screen.getByRole('button', { name: translate('views.common.save') }));
    expect(tiles()).toHaveLength(7);
  });
});
