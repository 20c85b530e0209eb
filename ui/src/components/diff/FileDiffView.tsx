// Two texts of one file side by side, coloured by the file's language.
import { SideBySideDiffEditor } from '../../editor/SideBySideDiffEditor';
import { languageOfPath } from '../../editor/languages';
import { EditorFrame } from './EditorFrame';
import { fileDiffContent } from './diffContent';

export interface FileDiffViewProps {
  path: string | null;
  oldText: string;
  newText: string;
  loading: boolean;
  // Shown in the diff's place: a side is binary or too large to show.
  notice?: string | null;
  // Shown above the diff: a side was decoded from another encoding than UTF-8.
  note?: string | null;
  onOpenExternal?: () => void;
}

export function FileDiffView({ path, oldText, newText, loading, notice = null, note = null, onOpenExternal }: FileDiffViewProps) {
  const content = fileDiffContent(path, loading, oldText, newText, notice);
  if (content.kind === 'message') return <p className="muted">{content.text}</p>;
  return (
    <EditorFrame onOpenExternal={onOpenExternal} note={note}>
      <SideBySideDiffEditor original={oldText} modified={newText} language={languageOfPath(path ?? '')} />
    </EditorFrame>
  );
}
