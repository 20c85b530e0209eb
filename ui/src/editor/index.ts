// The editor views and the vocabulary they share. The component itself is configured by setup.ts,
// which the page's entry imports before drawing anything.
export { editorComponent } from './component';
export { classifyDiffLine, type DiffToken } from './diffLanguage';
export { languageOfPath } from './languages';
export { ReadOnlyEditor, type ReadOnlyEditorProps } from './ReadOnlyEditor';
export { SideBySideDiffEditor, type SideBySideDiffEditorProps } from './SideBySideDiffEditor';
export { chooseEditorTheme, currentEditorTheme, type EditorThemeName } from './themes';
