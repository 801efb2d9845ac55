// Entry of the main window's page (desktop.html): the shell's request routing, the event
// listener, the application (whose root gate starts the session's services), then the shell's
// locale kept in step and the tray's sleep relay.
// The first screen's modules are static imports, so the page fetches them side by side rather
// than one after another; they evaluate in this order.
import '../data/nativeFetch';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import * as bridge from '../desktop/shellBridge';
import { listenEvent } from '../desktop/shellBridgeListen';
import { getLocale, installDocumentLocale, useI18nStore } from '../i18n';
import { AuthGate } from '../app/AuthGate';
import { installDesignFonts } from '../theme/designFonts';
import '../styles.css';

async function start(): Promise<void> {
  // 1. Server requests go through the shell's HTTP client (the import above installed that).
  // 2. Every later subscription of this page goes to the shell.
  bridge.setShellEventListener(listenEvent);
  // 3. The application.
  const root = document.getElementById('root');
  if (!root) throw new Error('Tovimar root element is missing');
  installDocumentLocale('app.title');
  installDesignFonts();
  createRoot(root).render(
    <StrictMode>
      <AuthGate />
    </StrictMode>,
  );
  // 4.-6. The shell speaks the page's language, and the tray's sleep item reaches the page.
  const sendLocale = (locale: string): void => {
    bridge.setDesktopLocale(locale).catch(() => undefined);
  };
  sendLocale(getLocale());
  useI18nStore.subscribe((state, previous) => {
    if (state.locale !== previous.locale) sendLocale(state.locale);
  });
  await bridge.installShellMainListeners();
}

start().catch((error: unknown) => {
  console.error('Tovimar desktop page failed to start', error);
});
