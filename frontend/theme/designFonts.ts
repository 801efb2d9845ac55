// The design fonts' stylesheet (fonts.css, built into the program): the main window's page links
// it once, under the id that marks it.
import fontsStylesheet from './fonts.css?url';

export const DESIGN_FONTS_ID = 'tovimar-fonts';

/** Adds the stylesheet link of the design fonts to the document's head, unless one is there. */
export function installDesignFonts(doc: Document = document, href: string = fontsStylesheet): void {
  if (doc.getElementById(DESIGN_FONTS_ID)) return;
  const link = doc.createElement('link');
  link.id = DESIGN_FONTS_ID;
  link.rel = 'stylesheet';
  link.href = href;
  doc.head.append(link);
}
