import { afterEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../i18n';
import { downloadNotice, saveDownload } from './downloads';
import { installFakeShell, removeFakeShell } from './testing/fakeShell';

afterEach(() => {
  removeFakeShell();
  vi.restoreAllMocks();
});

describe('saveDownload', () => {
  it('resolves each download with the end the shell reports under its own address, whatever the order', async () => {
    const shell = installFakeShell();
    let n = 0;
    vi.spyOn(URL, 'createObjectURL').mockImplementation(() => `blob:tovimar://app/${++n}`);
    const first = saveDownload(new Blob(['a']), 'tovimar.ics');
    const second = saveDownload(new Blob(['b']), 'notes.txt');
    await vi.waitFor(() => expect(n).toBe(2));
    expect(shell.listeners('tovimar://download-finished')).toBe(1);

    shell.emit('tovimar://download-finished', { url: 'blob:tovimar://app/9', name: 'other.txt', folder: '~/Downloads' });
    shell.emit('tovimar://download-finished', { url: 'blob:tovimar://app/2', name: 'notes.txt', error: 'No space left on device' });
    shell.emit('tovimar://download-finished', { url: 'blob:tovimar://app/1', name: 'tovimar (2).ics', folder: '~/Downloads' });
    expect(await first).toEqual({ kind: 'saved', name: 'tovimar (2).ics', folder: '~/Downloads' });
    expect(await second).toEqual({ kind: 'failed', name: 'notes.txt', error: 'No space left on device' });
  });

  it('outside the shell hands the file to the browser, which says where it went', async () => {
    const link = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined);
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:x');
    expect(await saveDownload(new Blob(['a']), 'tovimar.ics')).toEqual({ kind: 'offered' });
    expect(link).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ kind: 'saved', name: 'tovimar.ics', folder: '~/Downloads' } as const, translate('app.downloadSaved', { name: 'tovimar.ics', folder: '~/Downloads' })],
    [{ kind: 'failed', name: 'a.txt', error: 'denied' } as const, translate('app.downloadFailed', { name: 'a.txt', message: 'denied' })],
    [{ kind: 'offered' } as const, null],
  ])('%# the notice of an end', (outcome, text) => {
    expect(downloadNotice(outcome)).toBe(text);
    if (text) expect(text).toContain(outcome.kind === 'saved' ? '~/Downloads' : 'denied');
  });
});
