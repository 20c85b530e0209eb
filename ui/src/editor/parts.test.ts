import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { LANGUAGE_BY_EXTENSION } from './languages';

const SRC = join(__dirname, '..');
const PARTS = readFileSync(join(__dirname, 'parts.ts'), 'utf8');

function sources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}

// The package names a language's colouring after its definition folder; "c" is defined with "cpp"
// and "json" comes with its language service.
const DEFINED_WITH: Readonly<Record<string, string>> = { c: 'cpp' };
const SERVICE_LANGUAGES = new Set(['json']);

describe('what the page loads of the editor package', () => {
  it("never the package's main entry, which brings every contribution and language", () => {
    for (const file of sources(SRC)) {
      const text = readFileSync(file, 'utf8');
      expect(text, file).not.toMatch(/from\s+['"]monaco-editor['"]|import\s+['"]monaco-editor['"]/);
    }
  });

  it.each([...new Set(Object.values(LANGUAGE_BY_EXTENSION))])('colouring for "%s" from the language table', (language) => {
    const part = SERVICE_LANGUAGES.has(language)
      ? `monaco-editor/languages/features/${language}/register`
      : `monaco-editor/languages/definitions/${DEFINED_WITH[language] ?? language}/register`;
    expect(PARTS).toContain(`import '${part}';`);
  });

  it.each(['json', 'css', 'html', 'typescript'])('the %s language service, which the worker table serves', (service) => {
    expect(PARTS).toContain(`import 'monaco-editor/languages/features/${service}/register';`);
  });

  it.each(['diffEditor', 'find', 'codicon'])('the %s part the views use', (feature) => {
    expect(PARTS).toContain(`import 'monaco-editor/features/${feature}/register';`);
  });
});
