import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import type { Plugin, Rolldown } from 'vite';
import { defineConfig } from 'vitest/config';

const root = resolve(import.meta.dirname, 'frontend');

// Modules that the end-to-end tests and the benchmarks import from the running page, by the name
// of their chunk (`assets/<name>-<hash>.js`, see tests/e2e/fixture.py), with the exports they use
// by name. Each chunk holding one of them is named after it whatever name the bundler picks, and
// the build fails when one is missing, shares its chunk with another, lands in a page's entry or
// loses an export those callers use, instead of a test failing later for want of the module.
const namedModules: Record<string, { file: string; exports: string[] }> = {
  apiClient: { file: 'data/apiClient.ts', exports: [] },
  sessionLifecycle: { file: 'data/sessionLifecycle.ts', exports: [] },
  syncEngine: { file: 'data/syncEngine.ts', exports: [] },
  entityAccess: { file: 'data/entityAccess.ts', exports: ['upsertEntity'] },
  preferencesStore: { file: 'data/preferencesStore.ts', exports: ['savePreferences'] },
  widgetAndReminderLoop: { file: 'desktop/widgetAndReminderLoop.ts', exports: [] },
};
const namedModuleIds = new Map(Object.entries(namedModules).map(([name, { file }]) => [resolve(root, file), name]));

function namedModulesIn(moduleIds: readonly string[]): string[] {
  return moduleIds.flatMap((id) => namedModuleIds.get(id) ?? []);
}

function chunkFileName(chunk: Rolldown.PreRenderedChunk): string {
  const [name] = namedModulesIn(chunk.moduleIds);
  return `assets/${name ?? '[name]'}-[hash].js`;
}

// What is wrong with the chunk of a module imported by name, or null.
function namedChunkProblem(name: string, file: string, exports: string[], chunks: Rolldown.OutputChunk[]): string | null {
  const holders = chunks.filter((chunk) => chunk.moduleIds.includes(resolve(root, file)));
  const chunk = holders[0];
  if (holders.length !== 1 || !chunk) return holders.length ? `is in ${holders.length} chunks` : 'is in no chunk';
  if (chunk.isEntry) return `is part of the page entry ${chunk.fileName}`;
  const sharing = namedModulesIn(chunk.moduleIds);
  if (sharing.length > 1) return `shares ${chunk.fileName} with ${sharing.join(', ')}`;
  const sameName = chunks.filter((other) => other.fileName.startsWith(`assets/${name}-`));
  if (sameName.length !== 1) return `is not alone under assets/${name}-*.js: ${sameName.map((c) => c.fileName).join(', ')}`;
  const missing = exports.filter((e) => !chunk.exports.includes(e));
  return missing.length ? `does not export ${missing.join(', ')}` : null;
}

function checkNamedModules(): Plugin {
  return {
    name: 'tovimar-check-named-modules',
    apply: 'build',
    generateBundle(_options, bundle) {
      const chunks = Object.values(bundle).filter((item) => item.type === 'chunk');
      for (const [name, { file, exports }] of Object.entries(namedModules)) {
        const problem = namedChunkProblem(name, file, exports, chunks);
        if (problem) this.error(`frontend/${file} (imported by name "${name}" in end-to-end tests and benchmarks) ${problem}`);
      }
    },
  };
}

// Three pages, one build. Relative paths so the pages work under the shell's own scheme;
// content-hashed module names so the asset table can be cached by path.
export default defineConfig({
  root,
  base: './',
  publicDir: resolve(root, 'public'),
  plugins: [react(), tailwindcss(), checkNamedModules()],
  build: {
    outDir: resolve(import.meta.dirname, 'dist'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      input: {
        desktop: resolve(root, 'desktop.html'),
        widget: resolve(root, 'widget.html'),
        reminder: resolve(root, 'reminder.html'),
      },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: chunkFileName,
        assetFileNames: 'assets/[name]-[hash][extname]',
        // React in a chunk of its own, shared by the three pages and named for what it holds.
        codeSplitting: {
          groups: [{ name: 'react', test: /[\\/]node_modules[\\/](react|react-dom|scheduler)[\\/]/ }],
        },
      },
    },
  },
  test: {
    root: import.meta.dirname,
    include: ['frontend/**/*.test.{ts,tsx}', 'devserver/**/*.test.ts'],
    environment: 'happy-dom',
    setupFiles: [resolve(import.meta.dirname, 'frontend/test/setup.ts')],
    testTimeout: 20000,
  },
});
