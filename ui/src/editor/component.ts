// The configured editor component, handed over once by setup.ts before the first view is drawn.
// The editor views read it from here instead of importing the component themselves, so code that
// draws them (and the tests that draw them in node) never loads the component by accident.
import type * as Monaco from 'monaco-editor/editor/editor.api';

export type EditorComponent = typeof Monaco;

let component: EditorComponent | null = null;

export function provideEditorComponent(configured: EditorComponent): void {
  component = configured;
}

export function editorComponent(): EditorComponent | null {
  return component;
}
