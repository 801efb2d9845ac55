// Which of the detail's menus or picker is open: at most one of them at a time.

import { useCallback, useState } from 'react';

export type DetailMenuName = 'list' | 'priority' | 'tag';
export type PickerMode = 'due' | 'block';

export interface DetailMenuState {
  menu: DetailMenuName | null;
  picker: PickerMode | null;
  /** Opens a menu, or closes it when it is the open one; closes the picker. */
  openMenu(next: DetailMenuName): void;
  closeMenu(): void;
  openPicker(mode: PickerMode): void;
  closePicker(): void;
}

export function useDetailMenus(): DetailMenuState {
  const [menu, setMenu] = useState<DetailMenuName | null>(null);
  const [picker, setPicker] = useState<PickerMode | null>(null);
  const openMenu = useCallback((next: DetailMenuName) => {
    setPicker(null);
    setMenu((current) => (current === next ? null : next));
  }, []);
  const closeMenu = useCallback(() => setMenu(null), []);
  const openPicker = useCallback((mode: PickerMode) => {
    setMenu(null);
    setPicker(mode);
  }, []);
  const closePicker = useCallback(() => setPicker(null), []);
  return { menu, picker, openMenu, closeMenu, openPicker, closePicker };
}
