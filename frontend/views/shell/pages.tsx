// The page of each route, loaded as its own chunk on first visit. A page whose module is not in
// the tree yet shows only its heading. Later duties of the shell (the update banner and the
// version hint) are found the same way.

import { createElement, lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { useI18n } from '../../i18n';
import { PageErrorBoundary } from '../common/PageErrorBoundary';
import { navItems, type RouteId } from './routes';

type Loader = () => Promise<Record<string, unknown>>;
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyComponent = ComponentType<any>;

const modules: Record<string, Loader> = import.meta.glob<Record<string, unknown>>([
  '../tasks/TasksRoute.tsx',
  '../calendar/CalendarPage.tsx',
  '../focus/FocusPage.tsx',
  '../habits/HabitsPage.tsx',
  '../stats/StatsPage.tsx',
  '../../settings/SettingsPage.tsx',
  '../../desktop/UpdateBanner.tsx',
  '../../desktop/VersionHint.tsx',
]);

/** Route -> module and export name. */
export const pageTable: Readonly<Record<RouteId, { module: string; name: string }>> = Object.freeze({
  tasks: { module: '../tasks/TasksRoute.tsx', name: 'TasksRoute' },
  filters: { module: '../tasks/TasksRoute.tsx', name: 'TasksRoute' },
  calendar: { module: '../calendar/CalendarPage.tsx', name: 'CalendarPage' },
  focus: { module: '../focus/FocusPage.tsx', name: 'FocusPage' },
  habits: { module: '../habits/HabitsPage.tsx', name: 'HabitsPage' },
  stats: { module: '../stats/StatsPage.tsx', name: 'StatsPage' },
  settings: { module: '../../settings/SettingsPage.tsx', name: 'SettingsPage' },
});

const loadedModules = new Set<string>();

/** The lazily loaded export of a module, or null when the module is not in the build. */
function optionalComponent(module: string, name: string): LazyExoticComponent<AnyComponent> | null {
  const load = modules[module];
  return load
    ? lazy(async () => {
        const found = await load();
        loadedModules.add(module);
        return { default: found[name] as AnyComponent };
      })
    : null;
}

/** Whether the page of a route has been loaded before, so that showing it cannot wait. */
export function isPageLoaded(route: RouteId): boolean {
  return loadedModules.has(pageTable[route].module);
}

// Made once at load time, so a page keeps its state across renders of the shell.
const pageComponents = new Map<string, LazyExoticComponent<AnyComponent> | null>(
  Object.values(pageTable).map(({ module, name }) => [`${module}#${name}`, optionalComponent(module, name)]),
);

export type SlotName = 'UpdateBanner' | 'VersionHint';
const slotModules: Readonly<Record<SlotName, string>> = {
  UpdateBanner: '../../desktop/UpdateBanner.tsx',
  VersionHint: '../../desktop/VersionHint.tsx',
};
const slotComponents = new Map<SlotName, LazyExoticComponent<AnyComponent> | null>(
  (Object.keys(slotModules) as SlotName[]).map((name) => [name, optionalComponent(slotModules[name], name)]),
);

function pageTitleKey(route: RouteId) {
  return (navItems.find((entry) => entry.id === route) ?? navItems[0]!).label;
}

export function PageHeading({ route }: { route: RouteId }) {
  const { t } = useI18n();
  return <h1 className="px-6 pt-6 text-xl font-semibold text-(--text-primary)">{t(pageTitleKey(route))}</h1>;
}

/** The route's page with its props, or its heading while the page is not built; a page that fails shows its heading and a way on. */
export function RoutePage({ route, props }: { route: RouteId; props: Record<string, unknown> }) {
  const { t } = useI18n();
  const entry = pageTable[route];
  const Page = pageComponents.get(`${entry.module}#${entry.name}`);
  if (!Page) return <PageHeading route={route} />;
  return (
    <PageErrorBoundary heading={t(pageTitleKey(route))} resetKey={route} onwardHref={route === 'tasks' ? undefined : '#/tasks'}>
      <Suspense fallback={null}>{createElement(Page, props)}</Suspense>
    </PageErrorBoundary>
  );
}

/** A later duty of the shell (update banner, version hint) when its module is in the build. */
export function OptionalSlot({ name, props = {} }: { name: SlotName; props?: Record<string, unknown> }) {
  const Component = slotComponents.get(name);
  if (!Component) return null;
  return (
    <Suspense fallback={null}>{createElement(Component, props)}</Suspense>
  );
}
