// A read-only side-by-side diff editor: the old text on the left, the new one on the right.
// Everything else keeps the component's defaults, among them the inline view while the editor is
// 900 pixels wide or narrower and ignoring white-space changes at the ends of lines.
import { useEffect, useRef } from 'react';
import type * as Monaco from 'monaco-editor/editor/editor.api';
import { editorComponent } from './component';
import { EDITOR_BASE_OPTIONS } from './ReadOnlyEditor';
import { currentEditorTheme } from './themes';

export interface SideBySideDiffEditorProps {
  original: string;
  modified: string;
  language: string;
}

export function SideBySideDiffEditor({ original, modified, language }: SideBySideDiffEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const models = useRef<{ original: Monaco.editor.ITextModel; modified: Monaco.editor.ITextModel } | null>(null);
  const theme = currentEditorTheme();

  useEffect(() => {
    const monaco = editorComponent();
    if (!monaco || !host.current) return;
    const pair = {
      original: monaco.editor.createModel(original, language),
      modified: monaco.editor.createModel(modified, language),
    };
    const made = monaco.editor.createDiffEditor(host.current, {
      ...EDITOR_BASE_OPTIONS,
      originalEditable: false,
      theme,
    });
    made.setModel(pair);
    models.current = pair;
    return () => {
      // Detach the models, dispose the editor, then the models: in any other order the diff
      // editor touches disposed models and throws.
      models.current = null;
      made.setModel(null);
      made.dispose();
      pair.original.dispose();
      pair.modified.dispose();
    };
    // Made once per mount; the effects below follow the inputs.
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    const pair = models.current;
    if (!pair) return;
    if (pair.original.getValue() !== original) pair.original.setValue(original);
    if (pair.modified.getValue() !== modified) pair.modified.setValue(modified);
  }, [original, modified]);

  useEffect(() => {
    const pair = models.current;
    const monaco = editorComponent();
    if (!pair || !monaco) return;
    for (const model of [pair.original, pair.modified]) {
      if (model.getLanguageId() !== language) monaco.editor.setModelLanguage(model, language);
    }
  }, [language]);

  useEffect(() => {
    editorComponent()?.editor.setTheme(theme);
  });

  return <div className="editor-host" ref={host} />;
}
