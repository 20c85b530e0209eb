// A read-only editor over one text, for the unified diff and file views.
import { useEffect, useRef } from 'react';
import type * as Monaco from 'monaco-editor/editor/editor.api';
import { editorComponent } from './component';
import { currentEditorTheme } from './themes';

export interface ReadOnlyEditorProps {
  value: string;
  language: string;
  // Extra editor options a caller needs (word wrap, line numbers); read when the editor is made.
  options?: Monaco.editor.IStandaloneEditorConstructionOptions;
}

export const EDITOR_BASE_OPTIONS = {
  readOnly: true,
  automaticLayout: true,
  minimap: { enabled: false },
  scrollBeyondLastLine: false,
  fontSize: 12,
} as const;

export function ReadOnlyEditor({ value, language, options }: ReadOnlyEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const editor = useRef<Monaco.editor.IStandaloneCodeEditor | null>(null);
  const theme = currentEditorTheme();

  useEffect(() => {
    const monaco = editorComponent();
    if (!monaco || !host.current) return;
    const model = monaco.editor.createModel(value, language);
    const made = monaco.editor.create(host.current, {
      ...EDITOR_BASE_OPTIONS,
      wordWrap: 'off',
      ...options,
      theme,
      model,
    });
    editor.current = made;
    return () => {
      // Detach the model first: disposing a model an editor still shows makes the editor throw.
      editor.current = null;
      made.setModel(null);
      made.dispose();
      model.dispose();
    };
    // Made once per mount; the effects below follow the inputs.
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    const model = editor.current?.getModel();
    if (model && model.getValue() !== value) model.setValue(value);
  }, [value]);

  useEffect(() => {
    const model = editor.current?.getModel();
    const monaco = editorComponent();
    if (model && monaco && model.getLanguageId() !== language) monaco.editor.setModelLanguage(model, language);
  }, [language]);

  useEffect(() => {
    editorComponent()?.editor.setTheme(theme);
  });

  return <div className="editor-host" ref={host} />;
}
