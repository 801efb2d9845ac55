// The icon of each page in the rail, the tab bar and the "more" page.

import { Calendar, ChartColumn, CircleCheck, Funnel, Settings2, Sparkles, Timer, type LucideIcon } from 'lucide-react';
import type { RouteId } from './routes';

export const navIcons: Readonly<Record<RouteId, LucideIcon>> = Object.freeze({
  tasks: CircleCheck,
  calendar: Calendar,
  focus: Timer,
  habits: Sparkles,
  stats: ChartColumn,
  filters: Funnel,
  settings: Settings2,
});
