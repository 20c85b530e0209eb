import type { MainState, MainStore } from '../../app/mainStore';
import { HistoryView } from '../../views/history/HistoryView';

export function HistoryTab({ state, store }: { state: MainState; store: MainStore }) {
  return (
    <HistoryView
      entries={state.logEntries}
      loading={state.logLoading}
      rangeFrom={state.rangeFrom}
      rangeTo={state.rangeTo}
      canCompare={store.canCompare()}
      onRangeFrom={store.setRangeFrom}
      onRangeTo={store.setRangeTo}
      onCompare={() => void store.compareRange()}
      onSelectRevision={(revision) => void store.showRevision(revision)}
    />
  );
}
