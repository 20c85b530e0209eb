// Two texts of one file side by side, coloured by the file's language.
import { SideBySideDiffEditor } from '../../editor/SideBySideDiffEditor';
import { languageOfPath } from '../../editor/languages';
import { EditorFrame } from './EditorFrame';
import { fileDiffContent } from './diffModel';

export interface FileDiffViewProps {
  path: string | null;
  oldText: string;
  newText: string;
  loading: boolean;
  onOpenExternal?: () => void;
}

export function FileDiffView({ path, oldText, newText, loading, onOpenExternal }: FileDiffViewProps) {
  const content = fileDiffContent(path, loading, oldText, newText);
  if (content.kind === 'message') return <p className="muted">{content.text}</p>;
  return (
    <EditorFrame onOpenExternal={onOpenExternal}>
      <SideBySideDiffEditor original={oldText} modified={newText} language={languageOfPath(path ?? '')} />
    </EditorFrame>
  );
}
