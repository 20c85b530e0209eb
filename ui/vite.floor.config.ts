import { readdirSync } from 'node:fs';
import { defineConfig, type Plugin } from 'vite';

// The editor floor page (floor/), built only with the benchmarks, into the folder given with
// --outDir. Its editor set-up names the same worker scripts as the app's; they start only when an
// editor shows a language, which the floor never does, so the set-up's worker imports are not
// built again: each becomes the constructor the app's build makes, pointing at the app's built
// script (the language services' own worker URLs are still built, as in the app's build).
function workersOfTheAppsBuild(): Plugin {
  const prefix = '\0app-worker:';
  const built = readdirSync('dist/assets');
  return {
    name: 'velmo-floor-app-workers',
    enforce: 'pre',
    resolveId: (id) => (id.endsWith('?worker') ? prefix + id : null),
    load(id) {
      if (!id.startsWith(prefix)) return null;
      const name = id.slice(prefix.length).replace(/\?worker$/, '').split('/').pop();
      const file = built.find((f) => f.startsWith(`${name}-`) && f.endsWith('.js'));
      if (!file) throw new Error(`ui/dist has no built ${name}: build the page first (tools/build-ui.sh)`);
      return `export default function WorkerWrapper(options) {
  return new Worker(${JSON.stringify(`/assets/${file}`)}, { type: 'module', name: options?.name });
}`;
    },
  };
}

export default defineConfig({
  root: 'floor',
  base: '/',
  publicDir: false,
  esbuild: { jsx: 'automatic' },
  plugins: [workersOfTheAppsBuild()],
  build: {
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 8192,
    target: 'es2022',
    reportCompressedSize: false,
  },
});
