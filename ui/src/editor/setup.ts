// Configures the code-editor component once, when the page's script loads, before any view is
// drawn: worker table, the "diff" language, the two themes; then hands the component to the views.
import * as monaco from './parts';
import EditorWorker from 'monaco-editor/editor/editor.worker?worker';
import CssWorker from 'monaco-editor/language/css/css.worker?worker';
import HtmlWorker from 'monaco-editor/language/html/html.worker?worker';
import JsonWorker from 'monaco-editor/language/json/json.worker?worker';
import TsWorker from 'monaco-editor/language/typescript/ts.worker?worker';
import { provideEditorComponent } from './component';
import { diffTokenizerRules } from './diffLanguage';
import { keepFindBoxControlsReachable } from './findWidgetKeys';
import { EDITOR_THEMES, type EditorThemeName } from './themes';
import { workerScriptFor, type WorkerScript } from './workers';

const WORKERS: Record<WorkerScript, new () => Worker> = {
  json: JsonWorker,
  css: CssWorker,
  html: HtmlWorker,
  ts: TsWorker,
  editor: EditorWorker,
};

// Runs once: the page evaluates this module a single time per load.
function configure(): void {
  keepFindBoxControlsReachable();

  self.MonacoEnvironment = {
    getWorker: (_workerId: string, label: string) => new WORKERS[workerScriptFor(label)](),
  };

  monaco.languages.register({ id: 'diff' });
  monaco.languages.setMonarchTokensProvider('diff', { tokenizer: { root: diffTokenizerRules() } });

  for (const name of Object.keys(EDITOR_THEMES) as EditorThemeName[]) {
    monaco.editor.defineTheme(name, EDITOR_THEMES[name]);
  }
}

configure();
provideEditorComponent(monaco);
