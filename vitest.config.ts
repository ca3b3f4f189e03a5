import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  test: {
    include: ['view/**/*.test.ts', 'view/**/*.test.tsx'],
    environment: 'node',
    // Component tests opt in with a `// @vitest-environment jsdom` line.
  },
});
