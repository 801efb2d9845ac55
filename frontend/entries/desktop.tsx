// Entry of the main window's page (desktop.html): the shell's request routing, the event
// listener, the application, then the shell's locale kept in step and the tray's sleep relay.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../styles.css';

// The families the design tokens use, from the web-font service the content security policy admits.
const fontStylesheet =
  'https://fonts.googleapis.com/css2?family=JetBrains+Mono:wght@400;500;600' +
  '&family=Noto+Sans+SC:wght@400;500;600;700&family=Plus+Jakarta+Sans:wght@400;500;600;700&display=swap';

async function startApplication(): Promise<void> {
  const root = document.getElementById('root');
  if (!root) throw new Error('Tovimar root element is missing');
  const { installDocumentLocale } = await import('../i18n');
  installDocumentLocale('app.title');
  if (!document.getElementById('tovimar-fonts')) {
    const link = document.createElement('link');
    link.id = 'tovimar-fonts';
    link.rel = 'stylesheet';
    link.href = fontStylesheet;
    document.head.appendChild(link);
  }
  // The application root of this build; the sign-in gate mounts here when it lands.
  createRoot(root).render(
    <StrictMode>
      <div className="p-4 text-sm">Tovimar</div>
    </StrictMode>,
  );
  // The views' data access, loaded with the application until the views that use it land.
  await import('../domain/taskData');
  // The main window's session listener: claims the caches for the signed-in user and starts synchronisation.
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
