// The colour panel: block opacity, colour mode, the zoom slider of narrow windows, the recommended
// palettes, a colour per tag and a form to colour a new tag.

import type { TagRecord } from '../../ground/entities';
import { useI18n } from '../../i18n';
import { isPaletteApplied, paletteAssignments, recommendedPalettes } from '../workspace/colors';
import { isHourGridView } from './calendarViews';
import type { CalendarPageModel } from './useCalendarPage';
import type { TimeGrid } from './useTimeGrid';
import { cleanTagName, tagKey } from '../../domain/taskRules';
import { isHexColor } from '../../theme/colors';

export const DEFAULT_TAG_COLOR = '#5A4FD8';

/** "#name" -> colour of every tag, in tag order. */
export function tagColorMap(tags: readonly TagRecord[]): [string, string][] {
  return tags.map((tag) => [tagKey(tag.name), tag.colorHex || DEFAULT_TAG_COLOR]);
}

const COLOR_MODES = [
  ['tag', 'calendar.colorByTag'],
  ['project', 'calendar.colorByList'],
  ['priority', 'calendar.colorByPriority'],
] as const;

export function ColorPanel({ model, grid, isMobile }: { model: CalendarPageModel; grid: TimeGrid; isMobile: boolean }) {
  const { t } = useI18n();
  const { state, tags, colorMode, setOpacity, setColorMode, setTagColor } = model;
  const { newTagName, newTagColor } = state;
  const setNewTag = (name: string, color: string) => model.dispatch({ type: 'newTag', name, color });
  const tagEntries = tagColorMap(tags);
  return (
    <div className="absolute top-full right-0 z-40 mt-1 max-h-[70vh] w-80 overflow-y-auto rounded-xl border border-(--border-hairline) bg-(--surface) p-3 text-sm shadow-xl" data-testid="color-panel">
      <label className="flex items-center gap-2 text-(--text-secondary)">
        <span className="shrink-0">{t('calendar.blockOpacity')}</span>
        <input type="range" min={25} max={100} value={state.opacityPercent} onChange={(event) => setOpacity(Number(event.target.value))} className="flex-1 accent-(--accent)" />
        <span className="w-10 text-right tabular-nums">{state.opacityPercent}%</span>
      </label>
      <div className="mt-2 flex gap-1">
        {COLOR_MODES.map(([id, key]) => (
          <button key={id} type="button" aria-pressed={colorMode === id} onClick={() => setColorMode(id)} className={`flex-1 rounded-md px-2 py-1 text-xs ${colorMode === id ? 'bg-(--accent) text-(--on-accent)' : 'bg-(--surface-subtle) text-(--text-secondary)'}`}>
            {t(key)}
          </button>
        ))}
        <button type="button" aria-label={t('calendar.collapseColors')} onClick={() => model.dispatch({ type: 'menu', menu: null })} className="rounded-md px-2 text-(--text-muted)">
          ⌃
        </button>
      </div>
      {isMobile && isHourGridView(state.view) ? (
        <label className="mt-2 flex items-center gap-2 text-(--text-secondary)">
          <span className="shrink-0">{t('calendar.timelineZoom')}</span>
          <input type="range" min={30} max={144} value={grid.zoomHeight} onChange={(event) => grid.setHourHeight(Number(event.target.value))} className="flex-1 accent-(--accent)" />
          <span className="w-10 text-right tabular-nums">{grid.zoomPercent}%</span>
        </label>
      ) : null}
      <div className="mt-3 text-xs font-semibold text-(--text-muted)">{t('calendar.recommendedColors')}</div>
      <div className="mt-1 grid grid-cols-2 gap-1.5">
        {recommendedPalettes.map((choice) => {
          const applied = isPaletteApplied(choice, tagEntries.map(([key]) => ({ key, color: tags.find((tag) => tagKey(tag.name) === key)?.colorHex ?? null })));
          return (
            <button
              key={choice.id}
              type="button"
              disabled={tags.length === 0}
              aria-pressed={applied}
              onClick={() => {
                for (const [key, color] of paletteAssignments(choice, tagEntries.map(([key]) => key))) void setTagColor(key, color);
              }}
              className={`flex items-center gap-1.5 rounded-lg border px-2 py-1.5 text-xs disabled:opacity-40 ${applied ? 'border-(--accent)' : 'border-(--border-hairline)'}`}
            >
              <span className="flex">
                {choice.preview.slice(0, 4).map((color) => (
                  <span key={color} className="-ml-0.5 h-3 w-3 rounded-full border border-(--surface) first:ml-0" style={{ background: color }} />
                ))}
              </span>
              <span className="truncate text-(--text-primary)">{t(choice.nameKey)}</span>
            </button>
          );
        })}
      </div>
      <div className="mt-3 text-xs font-semibold text-(--text-muted)">{t('calendar.tagColors')}</div>
      <div className="mt-1 flex flex-col gap-1">
        {tagEntries.map(([key, color]) => (
          <label key={key} className="flex items-center justify-between gap-2 text-(--text-primary)">
            <span className="truncate">{key}</span>
            <input type="color" value={isHexColor(color) ? color : DEFAULT_TAG_COLOR} onChange={(event) => void setTagColor(key, event.target.value)} aria-label={key} />
          </label>
        ))}
      </div>
      <form
        className="mt-2 flex items-center gap-1.5"
        onSubmit={(event) => {
          event.preventDefault();
          const name = cleanTagName(newTagName);
          if (!name) return;
          void setTagColor(name, newTagColor);
          setNewTag('', newTagColor);
        }}
      >
        <input type="color" value={newTagColor} onChange={(event) => setNewTag(newTagName, event.target.value)} aria-label={t('tasks.newTagPlaceholder')} />
        <input value={newTagName} onChange={(event) => setNewTag(event.target.value, newTagColor)} placeholder={t('tasks.newTagPlaceholder')} className="min-w-0 flex-1 rounded-md border border-(--border-hairline) bg-(--surface) px-2 py-1 text-(--text-primary)" />
        <button type="submit" disabled={!newTagName.trim()} className="rounded-md bg-(--accent) px-2 py-1 text-xs text-(--on-accent) disabled:opacity-40">
          {t('tasks.add')}
        </button>
      </form>
    </div>
  );
}
