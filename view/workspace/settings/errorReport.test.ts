import { describe, expect, it } from 'vitest';
import { errorReport } from './errorReport';

const base = {
  userAgent: 'UA/1',
  url: 'kelvorin://localhost/index.html',
  time: new Date('2026-01-02T03:04:05.000Z'),
};

describe('error report', () => {
  it('lists the error, its stack and the component chain in the report lines', () => {
    const error = new TypeError('x is undefined');
    error.stack = 'TypeError: x is undefined\n  at f (a.js:1:2)';
    expect(errorReport({ ...base, error, componentStack: '\n  at Panel\n  at AppShell' })).toBe(
      [
        'kelvorin error report',
        'User-Agent: UA/1',
        'URL: kelvorin://localhost/index.html',
        'Time: 2026-01-02T03:04:05.000Z',
        '',
        'Error: TypeError: x is undefined',
        '',
        'Stack:',
        'TypeError: x is undefined\n  at f (a.js:1:2)',
        '',
        'Component stack:',
        'at Panel\n  at AppShell',
      ].join('\n'),
    );
  });

  it('fills what an odd throw lacks', () => {
    const text = errorReport({ ...base, error: { name: '' }, componentStack: null });
    expect(text).toContain('Error: Error: (no message)');
    expect(text).toContain('Stack:\n(no stack)');
    expect(text).toContain('Component stack:\n(no component stack)');
  });
});
