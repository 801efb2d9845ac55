// The focus page: the timer panel (mode, target, dial, controls) and, beside it, either the live
// panel of the running session or the overview and history. All session work goes through the
// shell's focus controller; the page writes records itself only for relinking, manual logs and
// deletion.

import type { FocusSessionRecord } from '../../ground/entities';
import { localDateKey } from '../../domain/dayKeys';
import { manualSessionFields } from '../../domain/focusRules';
import { readHabitLinks, setHabitLink, writeLiveNote } from '../../data/focusStorage';
import { BreakCountdown } from './BreakCountdown';
import { CompletionSheet } from './CompletionSheet';
import { FocusOverview } from './FocusOverview';
import { sessionTarget } from './focusTarget';
import { LivePanel } from './LivePanel';
import { ManualLog } from './ManualLog';
import { SessionDetail } from './SessionDetail';
import { TargetPicker } from './TargetPicker';
import { TimerPanel } from './TimerPanel';
import { useFocusPage, type FocusPageProps } from './useFocusPage';

export { sessionTarget, type FocusTarget } from './focusTarget';
export { TargetPicker } from './TargetPicker';
export type { FocusPageProps } from './useFocusPage';

export function FocusPage(props: FocusPageProps) {
  const { controller, tasks, habits } = props;
  const page = useFocusPage(props);
  const { active, breakState } = controller;
  const { now, detail, manualTarget } = page;

  if (breakState.active) return <BreakCountdown controller={controller} now={now} />;

  const today = localDateKey(new Date(now));
  const completedSession = controller.completionState ? controller.sessions.find((s) => s.id === controller.completionState!.sessionId) : undefined;
  const shownDetail = (session: FocusSessionRecord): FocusSessionRecord => controller.sessions.find((s) => s.id === session.id) ?? session;

  return (
    <div className="flex h-full flex-col gap-6 overflow-y-auto p-6 lg:flex-row" data-testid="focus-page">
      <TimerPanel controller={controller} page={page} tasks={tasks} habits={habits} dialSize={props.isMobile ? 232 : 256} />
      <section className="min-w-0 flex-1">
        {active ? (
          <LivePanel
            active={active}
            sessions={controller.sessions}
            tasks={tasks}
            now={now}
            titleOf={page.sessionTitle}
            note={page.note}
            onNote={(text) => {
              page.setNote(text);
              writeLiveNote(active.id, text);
            }}
            onOpen={page.setDetail}
          />
        ) : (
          <FocusOverview sessions={controller.sessions} today={today} titleOf={page.sessionTitle} onOpen={page.setDetail} />
        )}
      </section>
      {detail ? (
        <SessionDetail
          session={shownDetail(detail)}
          title={page.sessionTitle(shownDetail(detail))}
          today={today}
          onRelink={() => page.setPickerFor('detail')}
          picker={page.pickerFor === 'detail' ? <TargetPicker tasks={tasks} habits={habits} current={sessionTarget(detail, page.links)} onChoose={page.chooseTarget} onClose={() => page.setPickerFor(null)} /> : null}
          onSaveNote={async (text) => controller.updateNote(detail.id, text)}
          onDelete={async () => {
            if (await page.pageWrite(() => controller.writes.deleteEntity('focusSession', detail.id))) page.setDetail(null);
          }}
          onClose={() => page.setDetail(null)}
        />
      ) : null}
      {page.manualOpen ? (
        <ManualLog
          targetName={page.targetName(manualTarget)}
          onPick={() => page.setPickerFor('manual')}
          picker={page.pickerFor === 'manual' ? <TargetPicker tasks={tasks} habits={habits} current={manualTarget} onChoose={page.chooseTarget} onClose={() => page.setPickerFor(null)} /> : null}
          onSave={async (check, text) => {
            const id = crypto.randomUUID();
            const ok = await page.pageWrite(() => controller.writes.upsertEntity('focusSession', id, manualSessionFields(check, manualTarget?.kind === 'task' ? manualTarget.id : null, text)));
            if (ok && manualTarget?.kind === 'habit') {
              setHabitLink(id, manualTarget.id);
              page.setLinks(readHabitLinks());
            }
            if (ok) {
              page.setManualOpen(false);
              page.setManualTarget(null);
            }
            return ok;
          }}
          onClose={() => page.setManualOpen(false)}
        />
      ) : null}
      <CompletionSheet
        controller={controller}
        title={completedSession ? page.sessionTitle(completedSession) : undefined}
        breakMinutes={page.breakMinutes}
        onBreakMinutes={page.setBreakMinutes}
      />
    </div>
  );
}

export default FocusPage;
