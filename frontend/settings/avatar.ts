// A chosen picture turned into the avatar: the centred square, 256 × 256 on white, encoded as
// WebP (JPEG where the engine cannot encode WebP) small enough to sync as a preference.

import { translate } from '../i18n';

export const AVATAR_SIZE = 256;
export const AVATAR_MAX_BYTES = 40_960;
const QUALITIES = [0.82, 0.7, 0.55] as const;
// A picture this large (or, once decoded, with this many pixels) would stall the page while it
// is decoded and drawn; it is refused as unreadable.
export const AVATAR_MAX_FILE_BYTES = 20 * 1024 * 1024;
export const AVATAR_MAX_PIXELS = 50_000_000;

export interface DecodedImage {
  width: number;
  height: number;
  source: CanvasImageSource;
}

export interface AvatarCanvas {
  width: number;
  height: number;
  getContext(kind: '2d'): CanvasRenderingContext2D | null;
  toDataURL(type: string, quality: number): string;
}

export interface AvatarImageDeps {
  createObjectURL(file: Blob): string;
  revokeObjectURL(url: string): void;
  decode(url: string): Promise<DecodedImage>;
  createCanvas(): AvatarCanvas;
}

export const browserImageDeps: AvatarImageDeps = {
  createObjectURL: (file) => URL.createObjectURL(file),
  revokeObjectURL: (url) => URL.revokeObjectURL(url),
  decode: (url) =>
    new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => resolve({ width: image.naturalWidth, height: image.naturalHeight, source: image });
      image.onerror = () => reject(new Error('decode'));
      image.src = url;
    }),
  createCanvas: () => document.createElement('canvas'),
};

/** The bytes a base64 data address holds: the length after the first comma × 0.75, rounded down. */
export function dataUrlBytes(dataUrl: string): number {
  const comma = dataUrl.indexOf(',');
  return Math.floor((comma < 0 ? 0 : dataUrl.length - comma - 1) * 0.75);
}

/** Resizes an image file into the avatar's data address; failures carry the avatar error texts. */
export async function resizeAvatar(file: Blob, deps: AvatarImageDeps = browserImageDeps): Promise<string> {
  if (!file.type.startsWith('image/')) throw new Error(translate('settings.avatar.fileType'));
  if (file.size > AVATAR_MAX_FILE_BYTES) throw new Error(translate('settings.avatar.readError'));
  const url = deps.createObjectURL(file);
  let image: DecodedImage;
  try {
    image = await deps.decode(url);
  } catch {
    throw new Error(translate('settings.avatar.readError'));
  } finally {
    deps.revokeObjectURL(url);
  }
  const { width, height } = image;
  if (!(width > 0) || !(height > 0) || width * height > AVATAR_MAX_PIXELS) throw new Error(translate('settings.avatar.readError'));

  const canvas = deps.createCanvas();
  canvas.width = AVATAR_SIZE;
  canvas.height = AVATAR_SIZE;
  const context = canvas.getContext('2d');
  if (!context) throw new Error(translate('settings.avatar.unsupported'));
  const side = Math.min(width, height);
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, AVATAR_SIZE, AVATAR_SIZE);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  try {
    context.drawImage(image.source, (width - side) / 2, (height - side) / 2, side, side, 0, 0, AVATAR_SIZE, AVATAR_SIZE);
    let result = '';
    for (const quality of QUALITIES) {
      result = canvas.toDataURL('image/webp', quality);
      if (!result.startsWith('data:image/webp')) result = canvas.toDataURL('image/jpeg', quality);
      if (dataUrlBytes(result) <= AVATAR_MAX_BYTES) return result;
    }
    return result;
  } catch {
    // A canvas the engine refuses to read back (a tainted picture) counts as unreadable.
    throw new Error(translate('settings.avatar.readError'));
  }
}

const AVATAR_DATA_URL = /^data:image\/(png|jpeg|webp|gif);base64,[A-Za-z0-9+/]+=*$/;
export const AVATAR_MAX_DATA_URL_LENGTH = 200_000;

/** Whether a stored or synced value is an avatar picture this page will show. */
export function isAvatarDataUrl(value: unknown): value is string {
  return typeof value === 'string' && value.length <= AVATAR_MAX_DATA_URL_LENGTH && AVATAR_DATA_URL.test(value);
}
