// Entry of the main window's page (desktop.html): the shell's request routing, the event
// listener, the application, then the shell's locale kept in step and the tray's sleep relay.
// The first screen's modules are static imports, so the page fetches them side by side rather
// than one after another; they evaluate in this order.
import '../data/nativeFetch';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import * as bridge from '../desktop/shellBridge';
import { listenEvent } from '../desktop/shellBridgeListen';
import { getLocale, installDocumentLocale, useI18nStore } from '../i18n';
import { installDesktopRuntime } from '../desktop/installRuntime';
import { AuthGate } from '../settings/AuthGate';
import { installDesignFonts } from '../theme/designFonts';
import '../styles.css';

/** Resolves after the frame that follows the first render, or soon anyway: a hidden window draws no frames. */
function afterFirstPaint(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 250);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(timer);
        setTimeout(resolve, 0);
      }),
    );
  });
}

async function start(): Promise<void> {
  // 1. Server requests go through the shell's HTTP client (the import above installed that).
  // 2. Every later subscription of this page goes to the shell.
  bridge.setShellEventListener(listenEvent);
  // 3. The application.
  const root = document.getElementById('root');
  if (!root) throw new Error('Tovimar root element is missing');
  installDocumentLocale('app.title');
  installDesignFonts();
  installDesktopRuntime();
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
  // What only a signed-in window needs loads once the first screen is painted (its evaluation
  // would otherwise hold that paint back): the views' data access, which applies the synced
  // appearance, and the session listener that claims the caches for the signed-in user and
  // starts synchronisation and the account's language and palette loops.
  await afterFirstPaint();
  // A module of its own, so the application and the end-to-end tests share one instance of it.
  await import('../domain/taskData');
  const { installAccountAppearance } = await import('../theme/accountAppearance');
  installAccountAppearance();
  const [{ installSessionHandler }, { api }, { syncCustomTheme, syncLanguagePreference }] = await Promise.all([
    import('../data/sessionLifecycle'),
    import('../data/apiClient'),
    import('../data/accountReconciliation'),
  ]);
  // The palette and the language follow the signed-in account.
  installSessionHandler({
    syncCustomTheme: (scope) => syncCustomTheme(api, scope),
    syncLanguagePreference: (scope) => syncLanguagePreference(api, scope),
  });
}

start().catch((error: unknown) => {
  console.error('Tovimar desktop page failed to start', error);
});
