import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { resolve } from 'node:path';
import { bundledSources } from './packaging/bundledSources';

// The view layer is served from the executable's own scheme, so every asset
// must be addressed from the root and nothing may be inlined as script.
export default defineConfig({
  root: resolve(import.meta.dirname, 'view'),
  publicDir: resolve(import.meta.dirname, 'public'),
  base: '/',
  plugins: [react(), bundledSources('page')],
  build: {
    outDir: resolve(import.meta.dirname, 'build/view'),
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        main: resolve(import.meta.dirname, 'view/index.html'),
        // Self-check of the worker runtime in the real engine, opened by the end-to-end tests.
        workerRuntime: resolve(import.meta.dirname, 'view/diagnostics/workerRuntime.html'),
      },
    },
    chunkSizeWarningLimit: 4096,
  },
  worker: { format: 'es', plugins: () => [bundledSources('worker')] },
});
