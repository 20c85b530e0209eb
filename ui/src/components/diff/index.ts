export { FileDiffView, type FileDiffViewProps } from './FileDiffView';
export { UnifiedDiffView, type UnifiedDiffViewProps } from './UnifiedDiffView';
export { fileDiffContent, unifiedDiffContent } from './diffContent';
