import { describe, expect, it } from 'vitest';
import { classifyDiffLine, diffTokenizerRules } from './diffLanguage';
import { languageOfPath } from './languages';
import { chooseEditorTheme, EDITOR_THEMES } from './themes';
import { workerScriptFor } from './workers';

describe('language of a path', () => {
  it.each([
    ['C:\\Users\\ana\\plugin\\src\\Main.PHP', 'php'],
    ['/wc/notes.tar.gz', 'plaintext'],
    ['/wc/.env', 'ini'],
    ['/wc/Makefile', 'plaintext'],
    ['/wc/tools/go', 'go'],
    ['/wc/a.b/readme', 'plaintext'],
    ['/wc/App.TSX', 'typescript'],
    ['/wc/icon.svg', 'xml'],
    ['/wc/config.toml', 'ini'],
    ['/wc/page.vue', 'html'],
    ['/wc/trailing.', 'plaintext'],
    ['/wc/constructor', 'plaintext'],
    ['/wc/x.toString', 'plaintext'],
  ])('%s → %s', (path, language) => {
    expect(languageOfPath(path)).toBe(language);
  });
});

describe('diff line classes', () => {
  it.each([
    ['Index: plugin.php', 'diff.header'],
    ['===================================================================', 'diff.header'],
    ['===', 'diff.header'],
    ['==', null],
    ['--- plugin.php\t(revision 3)', 'diff.header'],
    ['+++ plugin.php\t(working copy)', 'diff.header'],
    ['@@ -1,3 +1,4 @@', 'diff.hunk'],
    ['+added line', 'diff.add'],
    ['+', 'diff.add'],
    ['-removed line', 'diff.del'],
    [' a-b context', null],
    [' +x', null],
    ['', null],
    ['\\ No newline at end of file', null],
  ])('%j → %s', (line, token) => {
    expect(classifyDiffLine(line)).toBe(token);
  });

  it('tokenizer rules take whole lines from the line start and end with a plain catch-all', () => {
    const rules = diffTokenizerRules();
    expect(rules.map(([, token]) => token)).toEqual([
      'diff.header', 'diff.header', 'diff.header', 'diff.header', 'diff.hunk', 'diff.add', 'diff.del', '',
    ]);
    for (const [pattern] of rules.slice(0, -1)) expect(pattern.source.startsWith('^')).toBe(true);
    // The first rule that matches a context line is the plain one, and it takes all of it.
    const context = ' a-b';
    const first = rules.find(([pattern]) => pattern.test(context))!;
    expect(first[1]).toBe('');
    expect(context.match(first[0])![0]).toBe(context);
  });
});

describe('editor themes', () => {
  it.each([
    ['dark', false, 'velmo-dark'],
    ['dark', true, 'velmo-dark'],
    ['light', true, 'velmo-light'],
    ['light', false, 'velmo-light'],
    [null, true, 'velmo-dark'],
    [null, false, 'velmo-light'],
  ] as const)('data-theme %s, system dark %s → %s', (attr, dark, name) => {
    expect(chooseEditorTheme(attr, dark)).toBe(name);
  });

  it('diff backgrounds reuse the token colours at low opacity', () => {
    const light = EDITOR_THEMES['velmo-light'];
    const dark = EDITOR_THEMES['velmo-dark'];
    expect(light.base).toBe('vs');
    expect(dark.base).toBe('vs-dark');
    expect(light.colors['diffEditor.insertedTextBackground']).toBe('#18773326');
    expect(light.colors['diffEditor.removedLineBackground']).toBe('#c0362c14');
    expect(dark.colors['diffEditor.insertedLineBackground']).toBe('#57b96a1a');
    expect(dark.colors['diffEditor.removedTextBackground']).toBe('#ff6b5e33');
    expect(light.colors['editorLineNumber.activeForeground']).toBe('#6e6e73');
    expect(dark.colors['editorGutter.background']).toBe('#2a2a2c');
    expect(dark.rules).toContainEqual({ token: 'diff.header', foreground: '9d9da3', fontStyle: 'bold' });
    expect(light.rules).toContainEqual({ token: 'diff.add', foreground: '187733' });
  });
});

describe('worker table', () => {
  it.each([
    ['json', 'json'], ['css', 'css'], ['scss', 'css'], ['less', 'css'], ['html', 'html'],
    ['handlebars', 'html'], ['razor', 'html'], ['typescript', 'ts'], ['javascript', 'ts'],
    ['php', 'editor'], ['editorWorkerService', 'editor'],
  ])('%s → %s', (label, script) => {
    expect(workerScriptFor(label)).toBe(script);
  });
});
