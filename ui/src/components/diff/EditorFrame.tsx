import type { ReactNode } from 'react';

// The frame both diff views draw their editor in, with the optional external-tool toolbar and the
// optional note of the header (the encoding a text was decoded from).
export function EditorFrame({ onOpenExternal, note = null, children }: { onOpenExternal?: () => void; note?: string | null; children: ReactNode }) {
  return (
    <div className="editor-wrap">
      {(onOpenExternal || note) && (
        <div className="diff-toolbar">
          {note && <span className="diff-note">{note}</span>}
          {onOpenExternal && <button onClick={onOpenExternal}>Abrir en herramienta externa</button>}
        </div>
      )}
      {children}
    </div>
  );
}
