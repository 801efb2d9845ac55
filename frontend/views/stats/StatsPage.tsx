// The statistics page: a canvas of chart tiles the user adds, configures, reorders and removes.
// The layout follows the account through the synchronised preference and is mirrored on this
// device; the last 30 changes can be undone.

import { ArrowDown, ArrowUp, GripVertical, Plus, Settings2, Trash2, Undo2, X } from 'lucide-react';
import { useRef, useState } from 'react';
import { getLocale, useI18n } from '../../i18n';
import { Menu } from '../common/Menu';
import { useReorderAnimation } from '../common/useReorderAnimation';
import { SheetDialog } from '../overlays/SheetDialog';
import {
  defaultStatsCanvas,
  dragTo,
  generatedStatsTitle,
  MAX_TITLE,
  metricLabels,
  moveTile,
  newStatsWidget,
  shownStatsTitle,
  statsColors,
  statsTypes,
  withType,
  type StatsContext,
  type StatsWidget,
  type StatsWidgetType,
} from './statsModel';
import { tileKinds } from './StatsTiles';
import { useStatsCanvas } from './useStatsCanvas';
import { isHexColor } from '../../theme/colors';

export interface StatsPageProps extends Omit<StatsContext, 'now'> {
  now: Date;
  isMobile?: boolean;
  savedCanvas?: unknown;
  onSaveCanvas: (canvas: StatsWidget[]) => void;
}

export function StatsPage(props: StatsPageProps) {
  const { t } = useI18n();
  const { onSaveCanvas } = props;
  const { canvas, setCanvas, undo, applyCanvas, undoLast, finishReorder, toast } = useStatsCanvas(props.savedCanvas, onSaveCanvas);
  const [editMode, setEditMode] = useState(false);
  const [editing, setEditing] = useState<StatsWidget | null>(null);
  const [addOpen, setAddOpen] = useState(false);
  const [dragId, setDragId] = useState<string | null>(null);
  // Tiles that a drag passes over slide to their new places.
  const reorder = useReorderAnimation(canvas.map((tile) => tile.id).join('\n'));
  const dragStart = useRef<StatsWidget[] | null>(null);

  const context: StatsContext = { tasks: props.tasks, habits: props.habits, focusLogs: props.focusLogs ?? [], customLists: props.customLists, checkins: props.checkins, now: props.now };
  const locale = getLocale();

  const endDrag = (): void => {
    const before = dragStart.current;
    dragStart.current = null;
    setDragId(null);
    if (before) finishReorder(before);
  };

  const buttonClass = 'flex items-center gap-1.5 rounded-full border border-(--border-hairline) px-3 py-1.5 text-sm hover:bg-(--surface-hover)';
  const iconButton = 'rounded-full p-1 text-(--text-secondary) hover:bg-(--surface-hover) disabled:opacity-30';
  return (
    <div className="flex h-full flex-col gap-4 overflow-y-auto p-6" data-testid="stats-page">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="text-xl font-semibold">{t('views.stats.reports')}</h1>
          <p className="text-sm text-(--text-secondary)">{t('views.stats.description')}</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <div className="relative">
            <button type="button" aria-haspopup="menu" aria-expanded={addOpen} onClick={() => setAddOpen((open) => !open)} className={buttonClass}>
              <Plus size={15} aria-hidden="true" />
              {t('views.stats.addChart')}
            </button>
            {addOpen ? (
              <Menu
                label={t('views.stats.addChart')}
                onClose={() => setAddOpen(false)}
                className="absolute right-0 z-30 mt-1 w-44 rounded-(--radius-card) border border-(--border-hairline) bg-(--surface) p-1 shadow-[var(--card-shadow)]"
              >
                {statsTypes.map((kind) => (
                  <button
                    key={kind.type}
                    type="button"
                    role="menuitem"
                    onClick={() => {
                      setAddOpen(false);
                      setEditing(newStatsWidget(kind.type));
                    }}
                    className="block w-full rounded px-2 py-1 text-left text-sm hover:bg-(--surface-hover)"
                  >
                    {t(kind.key)}
                  </button>
                ))}
              </Menu>
            ) : null}
          </div>
          <button type="button" aria-pressed={editMode} onClick={() => setEditMode((on) => !on)} className={buttonClass}>
            {t(editMode ? 'views.common.done' : 'views.stats.editCanvas')}
          </button>
          {undo.length > 0 ? (
            <button type="button" aria-label={t('views.stats.undoLast')} title={t('views.stats.undoShortcut')} onClick={undoLast} className={buttonClass}>
              <Undo2 size={15} aria-hidden="true" />
              {t('views.stats.undo')}
            </button>
          ) : null}
          <button type="button" onClick={() => applyCanvas(defaultStatsCanvas())} className={buttonClass}>
            {t('views.stats.restoreDefaults')}
          </button>
        </div>
      </header>
      {canvas.length === 0 ? (
        <div className="rounded-(--radius-card) border border-dashed border-(--border-hairline) p-10 text-center">
          <p className="font-medium">{t('views.stats.emptyCanvas')}</p>
          <p className="text-sm text-(--text-secondary)">{t('views.stats.emptyCanvasHint')}</p>
        </div>
      ) : null}
      <div className={`grid gap-4 ${props.isMobile ? 'grid-cols-1' : 'grid-cols-2'}`}>
        {canvas.map((tile, index) => {
          const Tile = tileKinds[tile.type];
          const title = shownStatsTitle(tile, locale);
          return (
            <section
              key={tile.id}
              ref={reorder.ref(tile.id)}
              aria-label={title}
              data-widget-id={tile.id}
              draggable={editMode}
              onDragStart={(event) => {
                if (!editMode || (event.target instanceof Element && event.target.closest('button, input, select, textarea, a'))) {
                  event.preventDefault();
                  return;
                }
                dragStart.current = canvas;
                setDragId(tile.id);
                event.dataTransfer?.setData('text/plain', tile.id);
              }}
              onDragOver={(event) => {
                if (!dragId) return;
                event.preventDefault();
                if (dragId === tile.id) return;
                reorder.snapshot();
                setCanvas((list) => dragTo(list, dragId, tile.id));
              }}
              onDrop={(event) => {
                event.preventDefault();
                endDrag();
              }}
              onDragEnd={endDrag}
              className={`flex min-w-0 flex-col gap-3 rounded-(--radius-card) bg-(--surface) p-4 shadow-[var(--card-shadow)] ${tile.span === 2 && !props.isMobile ? 'col-span-2' : ''} ${editMode ? 'border-2 border-dashed border-(--accent)' : ''}`}
              style={dragId === tile.id ? { opacity: 0.35 } : undefined}
            >
              <header className="flex items-center gap-1">
                {editMode ? <GripVertical size={16} className="cursor-grab text-(--text-secondary)" aria-label={t('views.stats.dragToReorder')} /> : null}
                <h2 className="min-w-0 flex-1 truncate font-medium" title={title}>{title}</h2>
                {editMode ? (
                  <>
                    <button type="button" aria-label={t('views.stats.configureChart')} title={t('views.stats.configure')} onClick={() => setEditing(tile)} className={iconButton}>
                      <Settings2 size={15} aria-hidden="true" />
                    </button>
                    <button type="button" aria-label={t('views.stats.moveUp')} disabled={index === 0} onClick={() => applyCanvas(moveTile(canvas, tile.id, -1))} className={iconButton}>
                      <ArrowUp size={15} aria-hidden="true" />
                    </button>
                    <button type="button" aria-label={t('views.stats.moveDown')} disabled={index === canvas.length - 1} onClick={() => applyCanvas(moveTile(canvas, tile.id, 1))} className={iconButton}>
                      <ArrowDown size={15} aria-hidden="true" />
                    </button>
                    <button type="button" aria-label={t('views.stats.deleteChart')} title={t('views.common.delete')} onClick={() => applyCanvas(canvas.filter((w) => w.id !== tile.id))} className={iconButton}>
                      <Trash2 size={15} aria-hidden="true" />
                    </button>
                  </>
                ) : null}
              </header>
              <Tile widget={tile} context={context} />
            </section>
          );
        })}
      </div>
      {toast ? (
        <p role="status" className="fixed bottom-6 left-1/2 -translate-x-1/2 rounded-full bg-(--text-primary) px-4 py-2 text-sm text-(--surface)">
          {toast}
        </p>
      ) : null}
      <SheetDialog open={Boolean(editing)} onDismiss={() => setEditing(null)} title={t('views.stats.configureChart')} placement="bottom">
        {editing ? (
          <StatsWidgetEditor
            key={editing.id}
            widget={editing}
            onSave={(tile) => {
              const exists = canvas.some((w) => w.id === tile.id);
              applyCanvas(exists ? canvas.map((w) => (w.id === tile.id ? tile : w)) : [...canvas, tile]);
              setEditing(null);
            }}
            onDismiss={() => setEditing(null)}
          />
        ) : null}
      </SheetDialog>
    </div>
  );
}

export function StatsWidgetEditor({ widget, onSave, onDismiss }: { widget: StatsWidget; onSave: (widget: StatsWidget) => void; onDismiss: () => void }) {
  const { t } = useI18n();
  const locale = getLocale();
  const [draft, setDraft] = useState(widget);
  const [automatic, setAutomatic] = useState(widget.title === generatedStatsTitle(widget));
  const [title, setTitle] = useState(automatic ? generatedStatsTitle(widget, locale) : widget.title);
  const shownTitle = automatic ? generatedStatsTitle(draft, locale) : title;
  const kind = statsTypes.find((k) => k.type === draft.type)!;
  const chip = 'rounded-full border border-(--border-hairline) px-3 py-1 text-sm aria-pressed:border-(--accent) aria-pressed:bg-(--accent) aria-pressed:text-(--on-accent)';
  return (
    <form
      className="flex flex-col gap-4 p-4"
      onSubmit={(event) => {
        event.preventDefault();
        onSave({ ...draft, title: automatic || !title.trim() ? generatedStatsTitle(draft) : title.trim() });
      }}
    >
      <div className="flex items-center justify-between">
        <h2 className="text-lg font-semibold">{t('views.stats.configureChart')}</h2>
        <button type="button" aria-label={t('views.common.close')} onClick={onDismiss} className="rounded-full p-1 hover:bg-(--surface-hover)">
          <X size={16} aria-hidden="true" />
        </button>
      </div>
      <label className="flex flex-col gap-1 text-sm">
        {t('views.stats.chartTitle')}
        <input
          value={shownTitle}
          maxLength={MAX_TITLE}
          onChange={(event) => {
            setAutomatic(false);
            setTitle(event.target.value.slice(0, MAX_TITLE));
          }}
          className="rounded-(--radius-control) border border-(--border-hairline) bg-transparent px-2 py-1.5"
        />
      </label>
      <fieldset className="flex flex-col gap-1.5 text-sm">
        <legend className="mb-1">{t('views.stats.chartType')}</legend>
        <div className="flex flex-wrap gap-2">
          {statsTypes.map((k) => (
            <button key={k.type} type="button" aria-pressed={draft.type === k.type} onClick={() => setDraft(withType(draft, k.type as StatsWidgetType))} className={chip}>
              {t(k.key)}
            </button>
          ))}
        </div>
      </fieldset>
      <fieldset className="flex flex-col gap-1.5 text-sm">
        <legend className="mb-1">{t('views.stats.metric')}</legend>
        <div className="flex flex-wrap gap-2">
          {kind.metrics.map((metric) => (
            <button key={metric} type="button" aria-pressed={draft.metric === metric} onClick={() => setDraft({ ...draft, metric })} className={chip}>
              {t(metricLabels[metric]!)}
            </button>
          ))}
        </div>
      </fieldset>
      {draft.type === 'bar' ? (
        <fieldset className="flex flex-col gap-1.5 text-sm">
          <legend className="mb-1">{t('views.stats.range')}</legend>
          <div className="flex gap-2">
            {([7, 14] as const).map((range) => (
              <button key={range} type="button" aria-pressed={draft.range === range} onClick={() => setDraft({ ...draft, range })} className={chip}>
                {t('views.stats.lastDays', { count: range })}
              </button>
            ))}
          </div>
        </fieldset>
      ) : null}
      <fieldset className="flex flex-col gap-1.5 text-sm">
        <legend className="mb-1">{t('views.common.color')}</legend>
        <div className="flex flex-wrap items-center gap-2">
          {statsColors.map((c) => (
            <button key={c.color} type="button" aria-label={t(c.key)} aria-pressed={draft.color.toUpperCase() === c.color} onClick={() => setDraft({ ...draft, color: c.color })} className="h-7 w-7 rounded-full aria-pressed:ring-2 aria-pressed:ring-(--text-primary) aria-pressed:ring-offset-2" style={{ backgroundColor: c.color }} />
          ))}
          <label className="flex items-center gap-1">
            <span>{t('views.stats.custom')}</span>
            <input type="color" aria-label={t('views.stats.customColor')} value={draft.color.toLowerCase()} onChange={(event) => isHexColor(event.target.value) && setDraft({ ...draft, color: event.target.value.toUpperCase() })} />
          </label>
        </div>
      </fieldset>
      <fieldset className="flex flex-col gap-1.5 text-sm">
        <legend className="mb-1">{t('views.stats.width')}</legend>
        <div className="flex gap-2">
          {([1, 2] as const).map((span) => (
            <button key={span} type="button" aria-pressed={draft.span === span} onClick={() => setDraft({ ...draft, span })} className={chip}>
              {t(span === 1 ? 'views.stats.oneColumn' : 'views.stats.twoColumns')}
            </button>
          ))}
        </div>
      </fieldset>
      <div className="flex justify-end gap-2">
        <button type="button" onClick={onDismiss} className="rounded-full border border-(--border-hairline) px-4 py-2">
          {t('views.common.cancel')}
        </button>
        <button type="submit" className="rounded-full bg-(--accent) px-4 py-2 text-(--on-accent)">
          {t('views.common.save')}
        </button>
      </div>
    </form>
  );
}

export default StatsPage;
