import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { SheetDialog } from './SheetDialog';
import { useBackdropDismiss } from './useBackdropDismiss';
import { PICKER_LEVEL, useSheetFocusTrap } from './useSheetFocusTrap';

function Picker({ onClose }: { onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useSheetFocusTrap(ref, true, onClose);
  return (
    <div ref={ref} role="dialog" aria-label="picker" tabIndex={-1} data-sheet-dialog={PICKER_LEVEL}>
      <button type="button">day</button>
    </div>
  );
}

function Harness({ onDismiss, withPicker = false }: { onDismiss: () => void | Promise<unknown>; withPicker?: boolean }) {
  const [open, setOpen] = useState(false);
  const [picker, setPicker] = useState(withPicker);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        open
      </button>
      <button type="button">behind</button>
      <SheetDialog
        open={open}
        title="Editor"
        onDismiss={async () => {
          await onDismiss();
          setOpen(false);
        }}
      >
        <input aria-label="first" data-sheet-autofocus />
        <button type="button">last</button>
        <input aria-label="hidden one" hidden />
        <button type="button" disabled>
          disabled
        </button>
      </SheetDialog>
      {open && picker ? <Picker onClose={() => setPicker(false)} /> : null}
    </>
  );
}

describe('SheetDialog', () => {
  it('focuses the autofocus mark, wraps Tab inside and gives the focus back on close', async () => {
    const user = userEvent.setup();
    render(<Harness onDismiss={() => undefined} />);
    await user.click(screen.getByText('open'));
    expect(screen.getByRole('dialog', { name: 'Editor' })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByLabelText('first'));
    await user.tab();
    expect(document.activeElement).toBe(screen.getByText('last'));
    await user.tab();
    expect(document.activeElement).toBe(screen.getByLabelText('first'));
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(screen.getByText('last'));
    await user.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Editor' })).toBeNull());
    expect(document.activeElement).toBe(screen.getByText('open'));
  });

  it('lets Escape close only the topmost surface', async () => {
    const user = userEvent.setup();
    const onDismiss = vi.fn();
    render(<Harness onDismiss={onDismiss} withPicker />);
    await user.click(screen.getByText('open'));
    expect(screen.getByRole('dialog', { name: 'picker' })).toBeTruthy();
    await user.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'picker' })).toBeNull());
    expect(onDismiss).not.toHaveBeenCalled();
    await user.keyboard('{Escape}');
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it('stays open with the save error when dismissing fails, and tries again on the next Escape', async () => {
    const user = userEvent.setup();
    const onDismiss = vi.fn().mockRejectedValueOnce(new Error('no')).mockResolvedValue(undefined);
    render(<Harness onDismiss={onDismiss} />);
    await user.click(screen.getByText('open'));
    await user.keyboard('{Escape}');
    expect((await screen.findByRole('alert')).textContent).toBe('Couldn’t save. Try again.');
    expect(screen.getByRole('dialog', { name: 'Editor' })).toBeTruthy();
    await user.keyboard('{Escape}');
    expect(onDismiss).toHaveBeenCalledTimes(2);
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Editor' })).toBeNull());
  });

  it('runs one dismissal at a time', async () => {
    const user = userEvent.setup();
    let finish: () => void = () => undefined;
    const onDismiss = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    render(<Harness onDismiss={onDismiss} />);
    await user.click(screen.getByText('open'));
    await user.keyboard('{Escape}');
    await user.keyboard('{Escape}');
    expect(onDismiss).toHaveBeenCalledTimes(1);
    await act(async () => finish());
  });
});

function Backdrop({ onDismiss, active = true }: { onDismiss: () => void; active?: boolean }) {
  const handlers = useBackdropDismiss(active, onDismiss);
  return (
    <div data-testid="backdrop" {...handlers}>
      <div data-testid="panel">panel</div>
    </div>
  );
}

describe('useBackdropDismiss', () => {
  it.each([
    ['a press and click on the backdrop dismisses', 'backdrop', 'backdrop', true, true],
    ['a drag from the panel that ends on the backdrop does not', 'panel', 'backdrop', true, false],
    ['a click inside the panel does not', 'panel', 'panel', true, false],
    ['nothing while inactive', 'backdrop', 'backdrop', false, false],
  ])('%s', (_name, down, up, active, dismissed) => {
    const onDismiss = vi.fn();
    render(<Backdrop onDismiss={onDismiss} active={active} />);
    fireEvent.pointerDown(screen.getByTestId(down));
    fireEvent.click(screen.getByTestId(up));
    expect(onDismiss).toHaveBeenCalledTimes(dismissed ? 1 : 0);
  });

  it('forgets the press when the pointer is cancelled', () => {
    const onDismiss = vi.fn();
    render(<Backdrop onDismiss={onDismiss} />);
    fireEvent.pointerDown(screen.getByTestId('backdrop'));
    fireEvent.pointerCancel(screen.getByTestId('backdrop'));
    fireEvent.click(screen.getByTestId('backdrop'));
    expect(onDismiss).not.toHaveBeenCalled();
  });
});
