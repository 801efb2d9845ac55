import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vitest/config';

const root = resolve(import.meta.dirname, 'frontend');

// Three pages, one build. Relative paths so the pages work under the shell's own scheme;
// content-hashed module names so the asset table can be cached by path.
export default defineConfig({
  root,
  base: './',
  publicDir: resolve(root, 'public'),
  plugins: [react(), tailwindcss()],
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
        chunkFileNames: 'assets/[name]-[hash].js',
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
