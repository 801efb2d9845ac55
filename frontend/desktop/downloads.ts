// Saving a file the page made, and where it went: in the shell, which saves every download into
// the download folder, the page hears the name and folder it was saved under (or why it failed);
// a browser shows its own downloads.

import { offerDownload } from '../ground/download';
import { translate } from '../i18n';
import { isDesktopShell, onDownloadFinished, type FinishedDownload, type UnlistenFn } from './shellBridge';

export type DownloadOutcome =
  | { kind: 'saved'; name: string; folder: string }
  | { kind: 'failed'; name: string; error: string }
  /** Handed to a browser, which tells the user itself. */
  | { kind: 'offered' };

// Downloads of this page that have not ended, by the address the shell reports them under.
const waiting = new Map<string, (outcome: DownloadOutcome) => void>();
let listening: Promise<UnlistenFn> | null = null;

function settle(event: FinishedDownload): void {
  if (!event || typeof event.url !== 'string') return;
  const done = waiting.get(event.url);
  if (!done) return;
  waiting.delete(event.url);
  const name = typeof event.name === 'string' ? event.name : '';
  if (typeof event.error === 'string') done({ kind: 'failed', name, error: event.error });
  else done({ kind: 'saved', name, folder: typeof event.folder === 'string' ? event.folder : '' });
}

/** Saves a blob as a download; resolves when the shell has saved it (or failed), at once in a browser. */
export async function saveDownload(blob: Blob, filename: string): Promise<DownloadOutcome> {
  if (!isDesktopShell()) {
    offerDownload(blob, filename);
    return { kind: 'offered' };
  }
  // Listening before the link is followed, so an end that comes quickly is heard; one listener
  // serves every download of the page.
  listening ??= onDownloadFinished(settle);
  try {
    await listening;
  } catch (error) {
    listening = null;
    throw error;
  }
  return new Promise((resolve) => {
    waiting.set(offerDownload(blob, filename), resolve);
  });
}

/** The notice for how a download ended; null when the browser tells the user itself. */
export function downloadNotice(outcome: DownloadOutcome): string | null {
  if (outcome.kind === 'saved') return translate('app.downloadSaved', { name: outcome.name, folder: outcome.folder });
  if (outcome.kind === 'failed') return translate('app.downloadFailed', { name: outcome.name, message: outcome.error });
  return null;
}
