// One unified diff, as svn prints it, in a read-only editor with the page's "diff" language.
import { ReadOnlyEditor } from '../../editor/ReadOnlyEditor';
import { EditorFrame } from './EditorFrame';
import { unifiedDiffContent } from './diffContent';

export interface UnifiedDiffViewProps {
  // Any non-empty text means a diff is chosen (the revision diff window passes its title).
  path: string | null;
  diff: string;
  loading: boolean;
  // The diff could not be loaded.
  failed?: boolean;
  onOpenExternal?: () => void;
}

export function UnifiedDiffView({ path, diff, loading, failed = false, onOpenExternal }: UnifiedDiffViewProps) {
  const content = unifiedDiffContent(path, loading, diff, failed);
  if (content.kind === 'message') return <p className="muted">{content.text}</p>;
  return (
    <EditorFrame onOpenExternal={onOpenExternal}>
      <ReadOnlyEditor value={diff} language="diff" />
    </EditorFrame>
  );
}
