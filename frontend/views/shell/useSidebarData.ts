// What the lists panel and the drawer show: the counts, the ordered tags, the lists with their
// counts and the smart entries.

import { useMemo, useState } from 'react';
import { useI18n } from '../../i18n';
import { normalizeHex } from '../../theme/colors';
import { LIST_FALLBACK_COLOR } from '../workspace/colors';
import type { Workspace } from '../workspace/useWorkspace';
import { smartIcons, type SmartEntry } from './ListsPanel';
import { SidebarCounter, tagItems as buildTagItems, tagOrderInForce } from './sidebarModel';

export function useSidebarData(workspace: Workspace, prefs: Record<string, unknown>, userId: string, today: string) {
  const { t } = useI18n();
  // The counts are corrected from the tasks that changed, not counted again from all of them.
  const [counter] = useState(() => new SidebarCounter());
  const counts = useMemo(() => counter.update(workspace.tasks, workspace.records, workspace.filters, today), [counter, workspace.tasks, workspace.records, workspace.filters, today]);
  const tagOrder = useMemo(() => tagOrderInForce(prefs.tagOrder, userId), [prefs.tagOrder, userId]);
  const tagItems = useMemo(() => buildTagItems(workspace.tags, counts.tags, tagOrder), [workspace.tags, counts.tags, tagOrder]);
  const lists = useMemo(
    () => workspace.customLists.map((list) => ({ id: list.id, name: list.name, color: normalizeHex(list.color, LIST_FALLBACK_COLOR), count: counts.lists.get(list.id) ?? 0 })),
    [workspace.customLists, counts.lists],
  );
  const smartEntries: SmartEntry[] = [
    { id: 'today', label: t('app.lists.today'), icon: smartIcons.today, count: counts.today },
    { id: 'next7', label: t('app.lists.next7'), icon: smartIcons.next7, count: counts.next7 },
    { id: 'inbox', label: t('app.lists.inbox'), icon: smartIcons.inbox, count: counts.inbox },
    { id: 'filter', label: t('app.lists.filter'), icon: smartIcons.filter, count: counts.filter },
    ...workspace.filters.map((filter) => ({ id: filter.id, label: filter.name, icon: smartIcons.smart, count: counts.smart.get(filter.id) ?? 0 })),
  ];
  return { counts, tagItems, lists, smartEntries };
}

export type SidebarData = ReturnType<typeof useSidebarData>;
