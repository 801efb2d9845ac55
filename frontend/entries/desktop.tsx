// Entry of the main window's page (desktop.html): the shell's request routing, the event
// listener, the application, then the shell's locale kept in step and the tray's sleep relay.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../styles.css';

async function startApplication(): Promise<void> {
  const root = document.getElementById('root');
  if (!root) throw new Error('Tovimar root element is missing');
  const { installDocumentLocale } = await import('../i18n');
  installDocumentLocale('app.title');
  const { installDesktopRuntime } = await import('../desktop/installRuntime');
  installDesktopRuntime();
  const { AuthGate } = await import('../settings/AuthGate');
  createRoot(root).render(
    <StrictMode>
      <AuthGate />
    </StrictMode>,
  );
  // What only a signed-in window needs loads after the first screen is up: the views' data
  // access (which applies the synced appearance) and the session listener that claims the
  // caches for the signed-in user and starts synchronisation.
  const { installAccountAppearance } = await import('../theme/accountAppearance');
  installAccountAppearance();
  const { installSessionHandler } = await import('../data/sessionLifecycle');
  installSessionHandler();
}

async function start(): Promise<void> {
  // 1. Server requests go through the shell's HTTP client from here on.
  await import('../data/nativeFetch');
  // 2. Every later subscription of this page goes to the shell.
  const bridge = await import('../desktop/shellBridge');
  const { listenEvent } = await import('../desktop/shellBridgeListen');
  bridge.setShellEventListener(listenEvent);
  // 3. The application.
  await startApplication();
  // 4.-6. The shell speaks the page's language, and the tray's sleep item reaches the page.
  const { getLocale, useI18nStore } = await import('../i18n');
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
