// The tasks page's heading: the title and the line under it for the list on show.

import { formatDate, type MessageKey } from '../../i18n';
import { dayKeyToDate } from '../../domain/dayKeys';
import { bareTagName } from '../../domain/taskRules';

const FIXED: Readonly<Record<string, readonly [MessageKey, MessageKey]>> = {
  inbox: ['tasks.inbox', 'tasks.inboxDescription'],
  next7: ['tasks.nextSevenDays', 'tasks.nextSevenDescription'],
  filter: ['tasks.filters', 'tasks.filtersDescription'],
  abandoned: ['tasks.abandoned', 'tasks.abandonedDescription'],
};

export interface PageTitleInput {
  activeList: string;
  activeFilterId?: string;
  activeTagLabel?: string;
  today: string;
  filterName(id: string): string | undefined;
  listName(id: string): string | undefined;
}

/** Title and subtitle (empty when there is none) of the page. */
export function pageTitle(input: PageTitleInput, t: (key: MessageKey) => string): { title: string; subtitle: string } {
  const { activeList, activeFilterId, activeTagLabel, today } = input;
  if (activeTagLabel) return { title: `# ${bareTagName(activeTagLabel)}`, subtitle: t('tasks.taggedDescription') };
  if (activeFilterId) return { title: input.filterName(activeFilterId) ?? t('tasks.customFilter'), subtitle: '' };
  if (activeList === 'today') {
    const day = dayKeyToDate(today);
    return { title: t('calendar.today'), subtitle: day ? formatDate(day, { month: 'long', day: 'numeric', weekday: 'long' }) : '' };
  }
  const fixed = Object.hasOwn(FIXED, activeList) ? FIXED[activeList] : undefined;
  if (fixed) return { title: t(fixed[0]), subtitle: t(fixed[1]) };
  return { title: input.listName(activeList) ?? t('tasks.title'), subtitle: '' };
}
