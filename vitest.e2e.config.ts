import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// End-to-end tests drive the real program, several files at a time: each file runs on a display,
// a session bus and a home of its own (tests/e2e/fileSession.ts), so they share nothing. A file
// keeps a program and its web engine busy, so one file runs per four cores, at least one;
// KELVORIN_E2E_WORKERS sets the count.
const workers =
  Number(process.env.KELVORIN_E2E_WORKERS) || Math.max(1, Math.floor(availableParallelism() / 4));

export default defineConfig({
  test: {
    include: ['tests/e2e/**/*.e2e.ts'],
    environment: 'node',
    setupFiles: ['tests/e2e/fileSession.ts'],
    fileParallelism: workers > 1,
    maxWorkers: workers,
    testTimeout: 120000,
    hookTimeout: 120000,
  },
});
