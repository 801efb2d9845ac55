import { describe, expect, it, vi } from 'vitest';
import { AVATAR_MAX_FILE_BYTES, dataUrlBytes, isAvatarDataUrl, resizeAvatar, type AvatarImageDeps } from './avatar';

function deps(options: { width?: number; height?: number; decodeFails?: boolean; noContext?: boolean; encode?: (type: string, quality: number) => string } = {}) {
  const drawn: unknown[][] = [];
  const encoded: [string, number][] = [];
  const context = { fillRect: vi.fn(), drawImage: (...args: unknown[]) => drawn.push(args), fillStyle: '', imageSmoothingEnabled: false, imageSmoothingQuality: 'low' };
  const d: AvatarImageDeps = {
    createObjectURL: vi.fn(() => 'blob:x'),
    revokeObjectURL: vi.fn(),
    decode: async () => {
      if (options.decodeFails) throw new Error('bad');
      return { width: options.width ?? 400, height: options.height ?? 300, source: {} as CanvasImageSource };
    },
    createCanvas: () => ({
      width: 0,
      height: 0,
      getContext: () => (options.noContext ? null : (context as unknown as CanvasRenderingContext2D)),
      toDataURL: (type: string, quality: number) => {
        encoded.push([type, quality]);
        return (options.encode ?? ((t) => `data:${t};base64,AAAA`))(type, quality);
      },
    }),
  };
  return { d, drawn, encoded };
}

const image = (size = 10, type = 'image/png') => new File([new Uint8Array(size)], 'a.png', { type });

describe('resizeAvatar', () => {
  it('draws the centred square at 256 × 256 and encodes WebP', async () => {
    const { d, drawn } = deps({ width: 400, height: 300 });
    expect(await resizeAvatar(image(), d)).toBe('data:image/webp;base64,AAAA');
    expect(drawn[0]?.slice(1)).toEqual([50, 0, 300, 300, 0, 0, 256, 256]);
    expect(d.revokeObjectURL).toHaveBeenCalledWith('blob:x');
  });

  it('falls back to JPEG and lowers the quality until the picture fits', async () => {
    const big = `data:image/jpeg;base64,${'A'.repeat(60_000)}`;
    const { d, encoded } = deps({ encode: (type, quality) => (type === 'image/webp' ? 'data:image/png;base64,A' : quality > 0.6 ? big : 'data:image/jpeg;base64,AA') });
    expect(await resizeAvatar(image(), d)).toBe('data:image/jpeg;base64,AA');
    expect(encoded).toEqual([
      ['image/webp', 0.82],
      ['image/jpeg', 0.82],
      ['image/webp', 0.7],
      ['image/jpeg', 0.7],
      ['image/webp', 0.55],
      ['image/jpeg', 0.55],
    ]);
  });

  it('uses the smallest quality when nothing fits', async () => {
    const { d } = deps({ encode: (_t, q) => `data:image/webp;base64,${'A'.repeat(q === 0.55 ? 70_000 : 80_000)}` });
    expect((await resizeAvatar(image(), d)).length).toBe('data:image/webp;base64,'.length + 70_000);
  });

  it.each([
    ['a file that is no image', { file: image(10, 'text/plain') }, 'Choose an image file.'],
    ['a file too large to decode safely', { file: image(AVATAR_MAX_FILE_BYTES + 1) }, 'Couldn\'t read this image. Try a different one.'],
    ['an undecodable picture', { decodeFails: true }, 'Couldn\'t read this image. Try a different one.'],
    ['a picture of width 0', { width: 0 }, 'Couldn\'t read this image. Try a different one.'],
    ['no drawing context', { noContext: true }, 'Image processing is unavailable on this device.'],
    ['a canvas that cannot be read back', { encode: () => { throw new Error('tainted'); } }, 'Couldn\'t read this image. Try a different one.'],
  ])('fails for %s', async (_name, options, message) => {
    const { file, ...rest } = options as { file?: File };
    await expect(resizeAvatar(file ?? image(), deps(rest as Parameters<typeof deps>[0]).d)).rejects.toThrow(message);
  });
});

describe('avatar data addresses', () => {
  it('counts decoded bytes after the first comma', () => {
    expect(dataUrlBytes('data:image/webp;base64,AAAA')).toBe(3);
  });
  it.each([
    ['data:image/webp;base64,AAAA', true],
    ['data:image/svg+xml;base64,AAAA', false],
    ['javascript:alert(1)', false],
    ['data:image/png;base64,AA")', false],
    [42, false],
  ])('%s shown as avatar: %s', (value, ok) => {
    expect(isAvatarDataUrl(value)).toBe(ok);
  });
});
