// Entry of the widget window's page (widget.html).
import '../styles.css';
import '../desktop/widget/widget.css';

async function start(): Promise<void> {
  // Server requests (the widget's own pushes) go through the shell's HTTP client.
  await import('../data/nativeFetch');
  const { setShellEventListener } = await import('../desktop/shellBridge');
  const { listenEvent } = await import('../desktop/shellBridgeListen');
  setShellEventListener(listenEvent);
  const root = document.getElementById('widget-root');
  if (!root) throw new Error('Tovimar desktop widget root is missing');
  const { installDocumentLocale } = await import('../i18n');
  installDocumentLocale('app.widgetTitle');
  const { createRoot } = await import('react-dom/client');
  const { DesktopWidgetApp } = await import('../desktop/widget/DesktopWidgetApp');
  createRoot(root).render(<DesktopWidgetApp />);
}

start().catch((error: unknown) => {
  console.error('Tovimar desktop widget failed to start', error);
});
