import type { ReactNode } from 'react';

// The frame both diff views draw their editor in, with the optional external-tool toolbar.
export function EditorFrame({ onOpenExternal, children }: { onOpenExternal?: () => void; children: ReactNode }) {
  return (
    <div className="editor-wrap">
      {onOpenExternal && (
        <div className="diff-toolbar">
          <button onClick={onOpenExternal}>Abrir en herramienta externa</button>
        </div>
      )}
      {children}
    </div>
  );
}
