// Entry of the reminder window's page (reminder.html).
import { createRoot } from 'react-dom/client';
import '../styles.css';
import { setShellEventListener } from '../desktop/shellBridge';
import { listenEvent } from '../desktop/shellBridgeListen';
import { ReminderStackPage } from '../desktop/reminder/ReminderStackPage';
import { installDocumentLocale } from '../i18n';
import { ThemeProvider } from '../theme/ThemeProvider';

const root = document.getElementById('reminder-root');
if (!root) throw new Error('Tovimar desktop reminder root is missing');
// Every subscription of this page goes to the shell.
setShellEventListener(listenEvent);
installDocumentLocale('app.reminderTitle');
createRoot(root).render(
  <ThemeProvider>
    <ReminderStackPage />
  </ThemeProvider>,
);
