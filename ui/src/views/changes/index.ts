export { ChangesView, type ChangesViewProps } from './ChangesView';
export { badgeOf, canCommit, groupCheck, groupToggle, statusRows } from './changesModel';
