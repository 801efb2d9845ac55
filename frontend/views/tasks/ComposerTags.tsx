// The composer's tags: the picker that toggles existing tags, and the chips of the chosen ones.

import { Check, Hash, X } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import { useI18n } from '../../i18n';
import { bareTagName, normalizeTagNames, tagKey } from '../../domain/taskRules';
import type { TagItem } from '../common/tagSuggestions';
import { useOutsidePress } from '../common/useOutsidePress';
import { TAG_CHIP_FALLBACK } from '../workspace/colors';
import { normalizeHex } from '../../theme/colors';

const iconButton = 'flex h-8 items-center gap-1 rounded-lg px-2 text-xs text-[var(--text-secondary)] hover:bg-[var(--surface-hover)]';

/** The tag colour of a label: its item's colour, else the colour map, else the chip grey. */
export function chipColor(label: string, items: readonly TagItem[], colors: Readonly<Record<string, string>>): string {
  const lower = bareTagName(label).toLowerCase();
  const item = items.find((tag) => bareTagName(tag.label).toLowerCase() === lower);
  const key = tagKey(label);
  return normalizeHex(item?.color ?? (Object.hasOwn(colors, key) ? colors[key] : null), TAG_CHIP_FALLBACK);
}

/** The tag button and its popup of toggles, closed by a press outside it or Escape. */
export function ComposerTagPicker({ tagItems, tags, onTags }: { tagItems: readonly TagItem[]; tags: readonly string[]; onTags(update: (current: string[]) => string[]): void }) {
  const { t } = useI18n();
  const [tagMenuOpen, setTagMenuOpen] = useState(false);
  const tagMenu = useRef<HTMLDivElement>(null);
  const closeMenu = useCallback(() => setTagMenuOpen(false), []);
  useOutsidePress(tagMenu, closeMenu, tagMenuOpen);

  return (
    <div className="relative" ref={tagMenu}>
      <button
        type="button"
        aria-expanded={tagMenuOpen}
        aria-haspopup="true"
        onClick={() => setTagMenuOpen((open) => !open)}
        className={iconButton}
        aria-label={t('tasks.selectTags')}
      >
        <Hash aria-hidden="true" size={15} />
      </button>
      {tagMenuOpen ? (
        <div
          role="group"
          aria-label={t('tasks.selectTags')}
          onKeyDown={(event) => {
            if (event.key === 'Escape') {
              event.stopPropagation();
              setTagMenuOpen(false);
            }
          }}
          className="absolute top-9 left-0 z-30 max-h-64 w-56 overflow-auto rounded-xl border border-[var(--border-hairline)] bg-[var(--surface)] p-1 shadow-lg"
        >
          {tagItems.length === 0 ? <p className="px-2 py-1.5 text-xs text-[var(--text-muted)]">{t('tasks.noTagsQuickCreate')}</p> : null}
          {tagItems.map((tag) => {
            const name = bareTagName(tag.label);
            const chosen = tags.some((value) => value.toLowerCase() === name.toLowerCase());
            return (
              <button
                key={tag.id}
                type="button"
                aria-pressed={chosen}
                onClick={() => onTags((current) => (chosen ? current.filter((v) => v.toLowerCase() !== name.toLowerCase()) : normalizeTagNames(current, name)))}
                className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left text-sm hover:bg-[var(--surface-hover)]"
              >
                <span aria-hidden="true" className="h-2 w-2 rounded-full" style={{ background: normalizeHex(tag.color, TAG_CHIP_FALLBACK) }} />
                <span className="flex-1 truncate">{tag.label}</span>
                {chosen ? <Check aria-hidden="true" size={14} className="text-[var(--accent)]" /> : null}
              </button>
            );
          })}
        </div>
      ) : null}
    </div>
  );
}

export function ComposerTagChips({
  tags,
  tagItems,
  tagColors,
  narrow,
  onRemove,
}: {
  tags: readonly string[];
  tagItems: readonly TagItem[];
  tagColors: Readonly<Record<string, string>>;
  narrow: boolean;
  onRemove(name: string): void;
}) {
  const { t } = useI18n();
  if (tags.length === 0) return null;
  return (
    <div className="mt-1 flex flex-wrap gap-1.5 px-1">
      {tags.map((name) => {
        const color = chipColor(name, tagItems, tagColors);
        return (
          <span key={name.toLowerCase()} className="flex items-center gap-1 rounded-full px-2 py-0.5 text-xs" style={{ background: `${color}22`, color }}>
            {narrow ? `#${name}` : name}
            <button
              type="button"
              aria-label={t('tasks.removeTag', { name })}
              onClick={() => onRemove(name)}
              className="rounded-full hover:opacity-70"
            >
              <X aria-hidden="true" size={12} />
            </button>
          </span>
        );
      })}
    </div>
  );
}
