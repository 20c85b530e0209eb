import type { MainState, MainStore } from '../../app/mainStore';

// History tab: the comparison bar (state.rangeFrom / rangeTo, store.setRangeFrom / setRangeTo,
// store.canCompare, store.compareRange) over the revision list (state.logEntries, state.logLoading,
// onSelectRev = store.showRevision).
export function HistoryTab(_props: { state: MainState; store: MainStore }) {
  return <div className="history" />;
}
