// The rail's profile popover: change or reset the avatar, and the display name.

import { useRef, useState, type FormEvent } from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../i18n';
import { Avatar } from '../../settings/Avatar';
import { useBackdropDismiss } from '../overlays/useBackdropDismiss';
import { useSheetFocusTrap } from '../overlays/useSheetFocusTrap';
import type { Greeting } from './greeting';

export interface ProfilePopoverProps {
  avatarUrl: string;
  avatarCustom: boolean;
  greeting: Greeting;
  nickname: string;
  focusName: boolean;
  onChangeAvatar: (file: File) => Promise<void>;
  onResetAvatar: () => Promise<void>;
  onSaveName: (name: string) => Promise<void>;
  onClose: () => void;
}

export const MAX_DISPLAY_NAME = 12;

export function ProfilePopover(props: ProfilePopoverProps) {
  const { t } = useI18n();
  const [name, setName] = useState(props.nickname.slice(0, MAX_DISPLAY_NAME));
  const surface = useRef<HTMLDivElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const backdrop = useBackdropDismiss(true, props.onClose);
  useSheetFocusTrap(surface, true, props.onClose, true);
  const submit = (event: FormEvent): void => {
    event.preventDefault();
    void props.onSaveName(name);
  };
  return createPortal(
    <div className="fixed inset-0 z-[46]" {...backdrop}>
      <div
        ref={surface}
        role="dialog"
        aria-label={t('app.profile.edit')}
        tabIndex={-1}
        data-sheet-dialog={45}
        className="animate-fade-in fixed top-3 left-[70px] w-[280px] rounded-(--radius-card) border border-(--border-hairline) bg-(--surface) p-4 text-(--text-primary) shadow-[var(--card-shadow)] outline-none"
      >
        <div className="flex items-center gap-3">
          <Avatar url={props.avatarUrl} custom={props.avatarCustom} size={48} />
          <div className="min-w-0">
            <p className="truncate text-sm font-semibold">{props.greeting.headline}</p>
            <p className="truncate text-xs text-(--text-secondary)">{props.greeting.subtitle}</p>
          </div>
        </div>
        <div className="mt-3 flex flex-wrap gap-2">
          <button
            type="button"
            onClick={() => fileInput.current?.click()}
            className="h-8 rounded-(--radius-control) border border-(--border-hairline) px-3 text-xs hover:bg-(--surface-hover)"
          >
            {t('app.profile.changeAvatar')}
          </button>
          <input
            ref={fileInput}
            type="file"
            accept="image/*"
            className="hidden"
            aria-label={t('app.profile.changeAvatar')}
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = '';
              if (file) void props.onChangeAvatar(file);
            }}
          />
          {props.avatarCustom ? (
            <button
              type="button"
              onClick={() => void props.onResetAvatar()}
              className="h-8 rounded-(--radius-control) px-3 text-xs text-(--text-secondary) hover:bg-(--surface-hover)"
            >
              {t('app.profile.resetAvatar')}
            </button>
          ) : null}
        </div>
        <form className="mt-4 flex flex-col gap-1.5" onSubmit={submit}>
          <label className="text-xs text-(--text-secondary)" htmlFor="profile-display-name">
            {t('app.profile.displayName')}
          </label>
          <div className="flex gap-2">
            <input
              id="profile-display-name"
              value={name}
              maxLength={MAX_DISPLAY_NAME}
              placeholder={t('app.profile.namePlaceholder')}
              onChange={(event) => setName(event.target.value)}
              {...(props.focusName ? { 'data-sheet-autofocus': true } : {})}
              className="h-8 min-w-0 flex-1 rounded-(--radius-control) border border-(--border-hairline) bg-(--surface-inset) px-2.5 text-sm outline-none focus:border-(--accent)"
            />
            <button type="submit" className="h-8 rounded-(--radius-control) bg-(--accent) px-3 text-xs font-medium text-(--on-accent)">
              {t('views.common.save')}
            </button>
          </div>
        </form>
      </div>
    </div>,
    document.body,
  );
}
