import type { MainState, MainStore } from '../../app/mainStore';
import { HistoryView } from '../../views/history/HistoryView';

export function HistoryTab({ state, store }: { state: MainState; store: MainStore }) {
  return (
    <HistoryView
      entries={state.logEntries}
      loading={state.logLoading}
      rangeFrom={state.rangeFrom}
      rangeTo={state.rangeTo}
      canCompare={store.history.canCompare()}
      onRangeFrom={store.history.setRangeFrom}
      onRangeTo={store.history.setRangeTo}
      onCompare={() => void store.history.compareRange()}
      onSelectRevision={(revision) => void store.history.showRevision(revision)}
    />
  );
}
