// The two editor themes and the rule that picks one. Plain data, so it can be checked without the
// editor component.

export type EditorThemeName = 'velmo-light' | 'velmo-dark';

export interface EditorThemeData {
  base: 'vs' | 'vs-dark';
  inherit: true;
  rules: { token: string; foreground: string; fontStyle?: string }[];
  colors: Record<string, string>;
}

interface Palette {
  add: string;
  del: string;
  hunk: string;
  header: string;
  background: string;
  text: string;
  cursorLine: string;
  lineNumber: string;
  widget: string;
  textAlpha: string; // opacity of inserted and removed text
  lineAlpha: string; // opacity of inserted and removed lines
  diffBorder: string;
  slider: string;
  sliderHover: string;
  sliderActive: string;
}

function theme(base: EditorThemeData['base'], p: Palette): EditorThemeData {
  return {
    base,
    inherit: true,
    rules: [
      { token: 'diff.add', foreground: p.add },
      { token: 'diff.del', foreground: p.del },
      { token: 'diff.hunk', foreground: p.hunk },
      { token: 'diff.header', foreground: p.header, fontStyle: 'bold' },
    ],
    colors: {
      'editor.background': p.background,
      'editor.foreground': p.text,
      'editor.lineHighlightBackground': p.cursorLine,
      'editorGutter.background': p.background,
      'editorLineNumber.foreground': p.lineNumber,
      'editorLineNumber.activeForeground': `#${p.header}`,
      'editorWidget.background': p.widget,
      'editorOverviewRuler.border': '#00000000',
      'diffEditor.insertedTextBackground': `#${p.add}${p.textAlpha}`,
      'diffEditor.removedTextBackground': `#${p.del}${p.textAlpha}`,
      'diffEditor.insertedLineBackground': `#${p.add}${p.lineAlpha}`,
      'diffEditor.removedLineBackground': `#${p.del}${p.lineAlpha}`,
      'diffEditor.border': p.diffBorder,
      'scrollbarSlider.background': p.slider,
      'scrollbarSlider.hoverBackground': p.sliderHover,
      'scrollbarSlider.activeBackground': p.sliderActive,
    },
  };
}

export const EDITOR_THEMES: Readonly<Record<EditorThemeName, EditorThemeData>> = Object.freeze({
  'velmo-light': theme('vs', {
    add: '187733',
    del: 'c0362c',
    hunk: '0a6cff',
    header: '6e6e73',
    background: '#ffffff',
    text: '#1d1d1f',
    cursorLine: '#00000008',
    lineNumber: '#9a9aa0',
    widget: '#f7f7f8',
    textAlpha: '26',
    lineAlpha: '14',
    diffBorder: '#0000001a',
    slider: '#9a9aa059',
    sliderHover: '#9a9aa080',
    sliderActive: '#6e6e73a6',
  }),
  'velmo-dark': theme('vs-dark', {
    add: '57b96a',
    del: 'ff6b5e',
    hunk: '2f7cff',
    header: '9d9da3',
    background: '#2a2a2c',
    text: '#f2f2f5',
    cursorLine: '#ffffff0a',
    lineNumber: '#77777d',
    widget: '#1f1f21',
    textAlpha: '33',
    lineAlpha: '1a',
    diffBorder: '#ffffff1c',
    slider: '#77777d59',
    sliderHover: '#77777d80',
    sliderActive: '#9d9da3a6',
  }),
});

// The root element's "data-theme" decides; without it (the "auto" setting) the system's colour
// scheme at this moment does.
export function chooseEditorTheme(dataTheme: string | null, systemPrefersDark: boolean): EditorThemeName {
  if (dataTheme === 'dark') return 'velmo-dark';
  if (dataTheme === 'light') return 'velmo-light';
  return systemPrefersDark ? 'velmo-dark' : 'velmo-light';
}

// The choice for the page as it is now; every editor view asks each time it is drawn.
export function currentEditorTheme(): EditorThemeName {
  const doc = globalThis.document;
  const dataTheme = doc?.documentElement.getAttribute('data-theme') ?? null;
  const prefersDark = globalThis.matchMedia?.('(prefers-color-scheme: dark)').matches ?? false;
  return chooseEditorTheme(dataTheme, prefersDark);
}
