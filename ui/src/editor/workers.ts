// Worker script for a language label the editor asks for.
export type WorkerScript = 'json' | 'css' | 'html' | 'ts' | 'editor';

export function workerScriptFor(label: string): WorkerScript {
  switch (label) {
    case 'json':
      return 'json';
    case 'css':
    case 'scss':
    case 'less':
      return 'css';
    case 'html':
    case 'handlebars':
    case 'razor':
      return 'html';
    case 'typescript':
    case 'javascript':
      return 'ts';
    default:
      return 'editor';
  }
}
