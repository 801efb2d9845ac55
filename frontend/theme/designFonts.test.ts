import { afterEach, describe, expect, it } from 'vitest';
import { DESIGN_FONTS_ID, installDesignFonts } from './designFonts';

afterEach(() => {
  document.head.innerHTML = '';
});

describe('installDesignFonts', () => {
  it('links the stylesheet once, under its id', () => {
    installDesignFonts(document, './assets/fonts.css');
    installDesignFonts(document, './assets/fonts.css');
    const links = document.head.querySelectorAll('link');
    expect(links).toHaveLength(1);
    expect(links[0]?.id).toBe(DESIGN_FONTS_ID);
    expect(links[0]?.rel).toBe('stylesheet');
    expect(links[0]?.getAttribute('href')).toBe('./assets/fonts.css');
  });

  it('leaves a document that has an element with the id as it is', () => {
    const own = document.createElement('style');
    own.id = DESIGN_FONTS_ID;
    document.head.append(own);
    installDesignFonts(document, './assets/fonts.css');
    expect([...document.head.children]).toEqual([own]);
  });
});
