// Saving a file the page made: the browser's download of a temporary link.

/** Offers a blob as a download through a temporary link; the object address lives 30 s. -> that address. */
export function offerDownload(blob: Blob, filename: string): string {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = filename;
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 30_000);
  return url;
}
