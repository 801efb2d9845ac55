import { createRoot } from 'react-dom/client';
import '../styles.css';
import { setShellEventListener } from '../desktop/shellBridge';
import { listenEvent } from '../desktop/shellBridgeListen';

// Every subscription of this page goes to the shell.
setShellEventListener(listenEvent);

// Page entry of the widget window; the application modules mount here as they land.
const root = document.getElementById('root');
if (!root) throw new Error('Tovimar root element is missing');
createRoot(root).render(<div className="p-4 text-sm">Tovimar</div>);
