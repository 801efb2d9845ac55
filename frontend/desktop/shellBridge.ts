// The page's way to the desktop shell: whether the page runs in it, command invocation, the
// page's event-listen function, and one wrapper per command and per event.

import { shellIpc } from '../ground/shellIpc';

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type ShellEventHandler<T> = (event: ShellEvent<T>) => void;
export type UnlistenFn = () => void | Promise<void>;
export type ShellListenFunction = <T>(event: string, handler: ShellEventHandler<T>) => Promise<UnlistenFn>;

export interface DesktopWidgetStatus {
  visible: boolean;
  opacity: number;
}

export interface ReminderTiming {
  startAt: string;
  endAt: string | null;
  isAllDay: boolean;
  timezone: string | null;
}

export interface ReminderCardPayload {
  id: string;
  taskId: string;
  title: string;
  body: string;
  dueAt?: string | null;
  timing?: ReminderTiming | null;
}

export interface ReminderCardGeometry {
  x: number;
  y: number;
  width: number;
  height: number;
  scaleFactor: number;
  cardWidth: number;
  margin: number;
}

export interface ReminderCardOutcome {
  fallback: boolean;
  reason?: string;
}

export interface TaskReminderAction {
  taskId: string;
  action: string;
}

/** How a download of the page ended: saved under `name` in `folder` ("~/Downloads"), or failed with `error`. */
export interface FinishedDownload {
  url: string;
  name: string;
  folder?: string;
  error?: string;
}

export const sleepArchiveEvent = 'tovimar:sleep-archive';

/** True when the page's IPC object exists and offers invoke (always, inside the shell). */
export function isDesktopShell(): boolean {
  return shellIpc() !== null;
}

/** Invokes a shell command; rejects with the shell's error text. */
export function invokeShellCommand<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const ipc = shellIpc();
  if (!ipc) return Promise.reject(new Error('The desktop shell is not reachable from this page'));
  return (args === undefined ? ipc.invoke(command) : ipc.invoke(command, args)) as Promise<T>;
}

let listenFunction: ShellListenFunction | null = null;

/** Stores the page's listen function; a later call replaces it. */
export function setShellEventListener(listen: ShellListenFunction): void {
  listenFunction = listen;
}

/** Subscribes through the page's listen function; without one the handler is never called. */
export function listenShellEvent<T>(event: string, handler: ShellEventHandler<T>): Promise<UnlistenFn> {
  if (!listenFunction) return Promise.resolve(() => undefined);
  return listenFunction<T>(event, handler);
}

// ---- events ----

export function onDesktopWidgetUpdate(callback: (status: string) => void): Promise<UnlistenFn> {
  return listenShellEvent<string>('tovimar://widget-update', (event) => callback(event.payload));
}

export function onDesktopWidgetOpacity(callback: (opacity: number) => void): Promise<UnlistenFn> {
  return listenShellEvent<number>('tovimar://widget-opacity', (event) => callback(event.payload));
}

export function onDesktopTaskReminderAction(callback: (action: TaskReminderAction) => void): Promise<UnlistenFn> {
  return listenShellEvent<TaskReminderAction>('tovimar://task-reminder-action', (event) => callback(event.payload));
}

export function onDesktopTaskReminderOpen(callback: (taskId: string) => void): Promise<UnlistenFn> {
  return listenShellEvent<{ taskId: string }>('tovimar://task-reminder-open', (event) =>
    callback(event.payload.taskId),
  );
}

export function onReminderCardUpsert(callback: (card: ReminderCardPayload) => void): Promise<UnlistenFn> {
  return listenShellEvent<ReminderCardPayload>('tovimar://reminder-card', (event) => callback(event.payload));
}

export function onReminderCardDismiss<T = unknown>(callback: (payload: T) => void): Promise<UnlistenFn> {
  return listenShellEvent<T>('tovimar://reminder-card-dismiss', (event) => callback(event.payload));
}

export function onDownloadFinished(callback: (download: FinishedDownload) => void): Promise<UnlistenFn> {
  return listenShellEvent<FinishedDownload>('tovimar://download-finished', (event) => callback(event.payload));
}

/** Relays the tray's sleep item to the page as the plain window event "tovimar:sleep-archive". */
export function installShellMainListeners(): Promise<UnlistenFn> {
  return listenShellEvent<null>('tovimar://toggle-sleep', () => {
    window.dispatchEvent(new Event(sleepArchiveEvent));
  });
}

// ---- commands ----

export function showMainWindow(): Promise<null> {
  return invokeShellCommand<null>('show_main_window');
}

export function setDesktopLocale(locale: string): Promise<null> {
  return invokeShellCommand<null>('set_desktop_locale', { locale });
}

export async function getLaunchAtLogin(): Promise<boolean> {
  const answer = await invokeShellCommand<unknown>('get_launch_at_login');
  if (typeof answer !== 'boolean') throw new TypeError('The launch-at-login command returned an invalid value');
  return answer;
}

export function setLaunchAtLogin(enabled: boolean): Promise<null> {
  return invokeShellCommand<null>('set_launch_at_login', { enabled });
}

export function toggleDesktopWidget(): Promise<boolean> {
  return invokeShellCommand<boolean>('toggle_desktop_widget');
}

export function getDesktopWidget(): Promise<DesktopWidgetStatus> {
  return invokeShellCommand<DesktopWidgetStatus>('get_desktop_widget');
}

export function notifyDesktopWidget(focusStatus: string): Promise<null> {
  return invokeShellCommand<null>('notify_desktop_widget', { focusStatus });
}

export function setWidgetOpacity(opacity: number): Promise<null> {
  const limited = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
  return invokeShellCommand<null>('set_widget_opacity', { opacity: limited });
}

export function setWidgetPinned(pinned: boolean): Promise<null> {
  return invokeShellCommand<null>('set_widget_pinned', { pinned });
}

export function getWidgetPinned(): Promise<boolean> {
  return invokeShellCommand<boolean>('get_widget_pinned');
}

export function showDesktopTaskReminder(taskId: string, title: string, body: string): Promise<null> {
  return invokeShellCommand<null>('show_task_reminder', { taskId, title, body });
}

/** Resolves to whether the notification was shown; never rejects. */
export function sendNativeToast(title: string, body: string): Promise<boolean> {
  return invokeShellCommand<null>('show_native_notification', { title, body }).then(
    () => true,
    () => false,
  );
}

export function showDesktopReminderCard(
  payload: ReminderCardPayload,
  fallbackBody?: string,
): Promise<ReminderCardOutcome> {
  return invokeShellCommand<ReminderCardOutcome>('show_desktop_reminder_card', { payload, fallbackBody });
}

export function dismissDesktopReminderCard(id: string): Promise<null> {
  return invokeShellCommand<null>('dismiss_desktop_reminder_card', { id });
}

export function listDesktopReminderCards(): Promise<ReminderCardPayload[]> {
  return invokeShellCommand<ReminderCardPayload[]>('list_desktop_reminder_cards');
}

export function reminderCardAction(cardId: string, taskId: string, action: string): Promise<null> {
  return invokeShellCommand<null>('reminder_card_action', { cardId, taskId, action });
}

export function setReminderWindowHeight(height: number, cardCount: number): Promise<ReminderCardGeometry | null> {
  return invokeShellCommand<ReminderCardGeometry | null>('set_reminder_window_height', { height, cardCount });
}

export function checkForUpdates(silent?: boolean): Promise<string | null> {
  return invokeShellCommand<string | null>('check_for_updates', { silent: silent ?? false });
}

export async function openTrustedReleaseUrl(url: string): Promise<void> {
  await invokeShellCommand<null>('open_trusted_release_url', { url });
}
