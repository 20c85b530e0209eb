// The page's layer rules, run through ESLint's Node API over a small tree in a temp folder: each
// rule lets the imports the page is built of through and stops a planted upward, cross-feature or
// circular one.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { ESLint } from 'eslint';
import tseslint from 'typescript-eslint';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { featureFolders, layerConfig } from './layers.js';

// One module per place the rules tell apart.
const TREE = [
  'App.tsx',
  'App.test.tsx',
  'main.tsx',
  'bridge/invoke.ts',
  'app/store.ts',
  'app/other.ts',
  'components/Modal.tsx',
  'components/Header.tsx',
  'components/tabs/OneTab.tsx',
  'components/tabs/TwoTab.tsx',
  'editor/index.ts',
  'updates/updateStore.ts',
  'updates/index.ts',
  'testing/dom.ts',
  'views/one/OneView.tsx',
  'views/two/TwoView.tsx',
  'dialogs/three/index.ts',
  'dialogs/three/Dialog.tsx',
];
const PLAIN = 'export const value = 1;\n';

let root;
let eslint;

const write = (path, text) => {
  mkdirSync(dirname(join(root, 'src', path)), { recursive: true });
  writeFileSync(join(root, 'src', path), text);
};

beforeAll(() => {
  root = mkdtempSync(join(tmpdir(), 'velmo-layers-'));
  for (const path of TREE) write(path, PLAIN);
  // Two modules of one feature that import each other.
  write('views/one/left.ts', "import { right } from './right';\nexport const left = () => right;\n");
  write('views/one/right.ts', "import { left } from './left';\nexport const right = () => left;\n");
  eslint = new ESLint({
    cwd: root,
    overrideConfigFile: true,
    overrideConfig: [tseslint.configs.base, layerConfig(join(root, 'src'))],
  });
});

afterAll(() => {
  rmSync(root, { recursive: true, force: true });
});

// The rules that the module at `from`, importing `target` (paths under src/), breaks. The module
// is written for the lint and then laid back as it was.
async function brokenRules(from, target) {
  const depth = from.split('/').length - 1;
  const specifier = `${depth === 0 ? './' : '../'.repeat(depth)}${target.replace(/\.(ts|tsx)$/, '').replace(/\/index$/, '')}`;
  write(from, `import { value } from '${specifier}';\nexport const used = value;\n`);
  try {
    const [result] = await eslint.lintFiles([join('src', from)]);
    return result.messages.map((message) => message.ruleId ?? message.message);
  } finally {
    write(from, PLAIN);
  }
}

describe('the page layer rules', () => {
  it('find every feature folder in the tree', () => {
    expect(featureFolders(join(root, 'src')).sort()).toEqual(['dialogs/three', 'views/one', 'views/two']);
  });

  const allowed = [
    ['a feature', 'views/one/OneView.tsx', 'components/Modal.tsx'],
    ['a feature', 'views/one/OneView.tsx', 'app/store.ts'],
    ['a feature', 'dialogs/three/Dialog.tsx', 'updates/index.ts'],
    ['a feature', 'views/one/OneView.tsx', 'editor/index.ts'],
    ['app/', 'app/store.ts', 'bridge/invoke.ts'],
    ['app/', 'app/other.ts', 'updates/updateStore.ts'],
    ['a drawing folder', 'components/Header.tsx', 'app/store.ts'],
    ['the composition root', 'App.tsx', 'views/two/TwoView.tsx'],
    ['the composition root', 'App.tsx', 'dialogs/three/index.ts'],
    ['the composition root', 'components/tabs/TwoTab.tsx', 'views/two/TwoView.tsx'],
    ["the composition root's tests", 'App.test.tsx', 'App.tsx'],
  ];
  it.each(allowed)('let %s (%s) import %s', async (_who, from, target) => {
    expect(await brokenRules(from, target)).toEqual([]);
  });

  const refused = [
    ['a feature imports another', 'views/one/OneView.tsx', 'views/two/TwoView.tsx'],
    ['a view imports a dialog', 'views/one/OneView.tsx', 'dialogs/three/index.ts'],
    ['a dialog imports a view', 'dialogs/three/Dialog.tsx', 'views/one/OneView.tsx'],
    ['a feature imports the composition root', 'views/one/OneView.tsx', 'App.tsx'],
    ['a feature imports a tab body', 'views/two/TwoView.tsx', 'components/tabs/OneTab.tsx'],
    ['app/ imports a feature', 'app/store.ts', 'views/one/OneView.tsx'],
    ['components/ imports a feature', 'components/Modal.tsx', 'dialogs/three/index.ts'],
    ['editor/ imports a feature', 'editor/index.ts', 'views/one/OneView.tsx'],
    ['updates/ imports a feature', 'updates/index.ts', 'views/two/TwoView.tsx'],
    ['testing/ imports a feature', 'testing/dom.ts', 'views/two/TwoView.tsx'],
    ['components/ imports the composition root', 'components/Modal.tsx', 'App.tsx'],
    ['bridge/ imports app/', 'bridge/invoke.ts', 'app/store.ts'],
    ['bridge/ imports components/', 'bridge/invoke.ts', 'components/Modal.tsx'],
    ['app/ imports components/', 'app/store.ts', 'components/Modal.tsx'],
    ['app/ imports editor/', 'app/store.ts', 'editor/index.ts'],
    ["app/ imports the update check's views", 'app/store.ts', 'updates/index.ts'],
  ];
  it.each(refused)('refuse the import when %s (%s → %s)', async (_what, from, target) => {
    expect(await brokenRules(from, target)).toEqual(['import/no-restricted-paths']);
  });

  it('refuse modules that import each other', async () => {
    const results = await eslint.lintFiles(['src/views/one/left.ts', 'src/views/one/right.ts']);
    for (const result of results) {
      expect(result.messages.map((message) => message.ruleId)).toEqual(['import/no-cycle']);
    }
    expect(results).toHaveLength(2);
  });
});
