import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { Menu } from './Menu';
import { menuKeyAction } from './menuKeys';

describe('menuKeyAction', () => {
  it.each([
    ['ArrowDown', 0, 3, { kind: 'focus', index: 1 }],
    ['ArrowDown', 2, 3, { kind: 'focus', index: 0 }],
    ['ArrowDown', -1, 3, { kind: 'focus', index: 0 }],
    ['ArrowUp', 1, 3, { kind: 'focus', index: 0 }],
    ['ArrowUp', 0, 3, { kind: 'focus', index: 2 }],
    ['ArrowUp', -1, 3, { kind: 'focus', index: 2 }],
    ['Home', 2, 3, { kind: 'focus', index: 0 }],
    ['End', 0, 3, { kind: 'focus', index: 2 }],
    ['Escape', 1, 3, { kind: 'close' }],
    ['Escape', -1, 0, { kind: 'close' }],
    ['ArrowDown', -1, 0, null],
    ['Enter', 0, 3, null],
    ['a', 0, 3, null],
  ] as const)('%s from item %i of %i', (key, at, count, expected) => {
    expect(menuKeyAction(key, at, count)).toEqual(expected);
  });
});

function Harness() {
  const [open, setOpen] = useState(false);
  const [chosen, setChosen] = useState('');
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        open
      </button>
      <p>chosen {chosen}</p>
      {open ? (
        <Menu label="Actions" onClose={() => setOpen(false)}>
          {['one', 'two', 'three'].map((name) => (
            <button
              key={name}
              type="button"
              role="menuitem"
              onClick={() => {
                setChosen(name);
                setOpen(false);
              }}
            >
              {name}
            </button>
          ))}
          <button type="button" role="menuitem" disabled>
            off
          </button>
          <input aria-label="name" />
        </Menu>
      ) : null}
    </>
  );
}

describe('Menu', () => {
  it('moves the focus over its enabled items, closes on Escape and gives the focus back', async () => {
    const user = userEvent.setup();
    render(<Harness />);
    const trigger = screen.getByRole('button', { name: 'open' });
    await user.click(trigger);
    const menu = screen.getByRole('menu', { name: 'Actions' });
    const item = (name: string) => screen.getByRole('menuitem', { name });
    expect(document.activeElement).toBe(item('one'));
    await user.keyboard('{ArrowDown}');
    expect(document.activeElement).toBe(item('two'));
    await user.keyboard('{End}');
    expect(document.activeElement).toBe(item('three'));
    await user.keyboard('{ArrowDown}');
    expect(document.activeElement).toBe(item('one'));
    await user.keyboard('{ArrowUp}');
    expect(document.activeElement).toBe(item('three'));
    await user.keyboard('{Home}');
    expect(document.activeElement).toBe(item('one'));
    await user.keyboard('{Escape}');
    expect(menu.isConnected).toBe(false);
    expect(document.activeElement).toBe(trigger);
  });

  it('leaves arrow keys in a field to the field, but Escape there still closes', async () => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.click(screen.getByRole('button', { name: 'open' }));
    const field = screen.getByRole('textbox', { name: 'name' });
    await user.click(field);
    await user.keyboard('{ArrowUp}');
    expect(document.activeElement).toBe(field);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('gives the focus back after an item is chosen', async () => {
    const user = userEvent.setup();
    render(<Harness />);
    const trigger = screen.getByRole('button', { name: 'open' });
    await user.click(trigger);
    await user.keyboard('{ArrowDown}{Enter}');
    expect(screen.getByText('chosen two')).toBeTruthy();
    expect(document.activeElement).toBe(trigger);
  });
});
