// The direction of imports between the page's folders, as eslint-plugin-import rules.
//
// A feature is one folder under views/ or dialogs/: a tab's view or one dialog. A feature imports
// no other feature; what two features both need lives in a shared folder. The shared folders
// import no feature: bridge/ (the back end's calls) imports no other page folder, app/ (state and
// logic) imports bridge/ and the update check's logic, never what draws; components/, editor/,
// updates/ (the update check and its views) and testing/ draw or help the tests. The composition
// root, the only code that puts features together, is the page's top-level files (App.tsx,
// main.tsx and their tests) and components/tabs/ (the tab bodies that place each view): nothing
// imports it but itself. No module imports itself back through others (import/no-cycle).
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import importPlugin from 'eslint-plugin-import';

export const FEATURE_PARENTS = ['views', 'dialogs'];
export const SHARED = ['bridge', 'app', 'components', 'editor', 'updates', 'testing'];
const ROOT_FOLDERS = ['components/tabs'];
// The update check's views: app/ may use the check's state, never draw it.
const UPDATE_VIEWS = ['updates/UpdateViews.tsx', 'updates/index.ts'];
const DRAWING = ['components', 'editor', ...UPDATE_VIEWS];

const entries = (dir) => {
  try {
    return readdirSync(dir, { withFileTypes: true });
  } catch {
    return [];
  }
};

// Every feature folder, read from the tree so that a new view or dialog gets its zone.
export function featureFolders(srcDir) {
  return FEATURE_PARENTS.flatMap((parent) =>
    entries(join(srcDir, parent))
      .filter((entry) => entry.isDirectory())
      .map((entry) => `${parent}/${entry.name}`),
  );
}

function rootPaths(srcDir) {
  const topFiles = entries(srcDir)
    .filter((entry) => entry.isFile())
    .map((entry) => entry.name);
  return [...topFiles, ...ROOT_FOLDERS];
}

// The shared folder's own entries, without the composition root's folders inside it.
function sharedTargets(srcDir, folder) {
  const inside = ROOT_FOLDERS.filter((root) => root.startsWith(`${folder}/`));
  if (inside.length === 0) return [folder];
  return entries(join(srcDir, folder))
    .map((entry) => `${folder}/${entry.name}`)
    .filter((path) => !inside.includes(path));
}

export function layerZones(srcDir) {
  const abs = (path) => join(srcDir, path);
  const features = featureFolders(srcDir);
  const root = rootPaths(srcDir).map(abs);
  const zones = [];
  for (const feature of features) {
    const others = features.filter((other) => other !== feature).map(abs);
    zones.push({
      target: abs(feature),
      from: [...others, ...root],
      message: `${feature} is a feature: it imports no other feature nor the composition root; move what both use to a shared folder.`,
    });
  }
  for (const folder of SHARED) {
    const targets = sharedTargets(srcDir, folder).map(abs);
    if (targets.length === 0) continue;
    zones.push({
      target: targets,
      from: [...features.map(abs), ...root],
      message: `${folder}/ is shared by the features: it imports no feature nor the composition root.`,
    });
  }
  zones.push({
    target: abs('bridge'),
    from: SHARED.filter((folder) => folder !== 'bridge').map(abs),
    message: 'bridge/ sits below every other folder: it imports none of them.',
  });
  zones.push({
    target: abs('app'),
    from: DRAWING.map(abs),
    message: 'app/ holds state and logic: it never imports what draws it.',
  });
  return zones;
}

// The config block that holds these rules over the TypeScript files under srcDir; `files` is
// relative to the ESLint run's base path.
export function layerConfig(srcDir, files = ['src/**/*.{ts,tsx}']) {
  return {
    files,
    plugins: { import: importPlugin },
    settings: {
      'import/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js'] } },
    },
    rules: {
      'import/no-restricted-paths': ['error', { zones: layerZones(srcDir) }],
      'import/no-cycle': ['error', { ignoreExternal: true }],
    },
  };
}
