import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  test: {
    include: ['view/**/*.test.ts', 'view/**/*.test.tsx'],
    environment: 'node',
    // Component tests opt in with a `// @vitest-environment jsdom` line.
    // The limit only catches a hang: on a loaded machine the heavier suites (the checker reading
    // the command table, the keyboard map) pass in more than the default 5 s.
    testTimeout: 30000,
  },
});
