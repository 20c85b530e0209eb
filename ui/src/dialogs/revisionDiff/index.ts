export { RevisionDiffWindow } from './RevisionDiffWindow';
