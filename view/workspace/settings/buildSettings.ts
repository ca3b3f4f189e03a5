// Addresses fixed when the view layer is built (VITE_KELVORIN_* variables);
// a page whose address is not set is not linked.

import packageJson from '../../../package.json';

function address(value: unknown): string | null {
  return typeof value === 'string' && /^https:\/\//.test(value) ? value : null;
}

const env = import.meta.env;

export const buildSettings = {
  version: packageJson.version,
  issueTracker: address(env.VITE_KELVORIN_ISSUES_URL),
  privacy: address(env.VITE_KELVORIN_PRIVACY_URL),
  terms: address(env.VITE_KELVORIN_TERMS_URL),
  feedback: address(env.VITE_KELVORIN_FEEDBACK_URL),
} as const;
