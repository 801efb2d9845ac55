import { useEffect } from 'react';

/** WebKit navigates the view to a file or link dropped on it; only our own drags may drop. */
export function useForeignDropGuard(): void {
  useEffect(() => {
    let internal = false;
    const onStart = (): void => {
      internal = true;
    };
    const onEnd = (): void => {
      internal = false;
    };
    const guard = (event: DragEvent): void => {
      if (internal) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
    };
    window.addEventListener('dragstart', onStart);
    window.addEventListener('dragend', onEnd);
    window.addEventListener('drop', onEnd);
    window.addEventListener('dragover', guard);
    window.addEventListener('drop', guard);
    return () => {
      window.removeEventListener('dragstart', onStart);
      window.removeEventListener('dragend', onEnd);
      window.removeEventListener('drop', onEnd);
      window.removeEventListener('dragover', guard);
      window.removeEventListener('drop', guard);
    };
  }, []);
}
