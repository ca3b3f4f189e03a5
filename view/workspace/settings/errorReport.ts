// The text copied from the error page into a bug report.

export interface ErrorReportInput {
  readonly error: unknown;
  readonly componentStack: string | null | undefined;
  readonly userAgent: string;
  readonly url: string;
  readonly time: Date;
}

function errorParts(error: unknown): { name: string; message: string; stack: string } {
  const e = (typeof error === 'object' && error !== null ? error : {}) as {
    name?: unknown;
    message?: unknown;
    stack?: unknown;
  };
  const text = (v: unknown) => (typeof v === 'string' && v !== '' ? v : null);
  return {
    name: text(e.name) ?? 'Error',
    message:
      text(e.message) ?? (typeof error === 'string' && error !== '' ? error : '(no message)'),
    stack: text(e.stack) ?? '(no stack)',
  };
}

export function errorReport(input: ErrorReportInput): string {
  const { name, message, stack } = errorParts(input.error);
  const components = input.componentStack?.trim()
    ? input.componentStack.trim()
    : '(no component stack)';
  return [
    'kelvorin error report',
    `User-Agent: ${input.userAgent}`,
    `URL: ${input.url}`,
    `Time: ${input.time.toISOString()}`,
    '',
    `Error: ${name}: ${message}`,
    '',
    'Stack:',
    stack,
    '',
    'Component stack:',
    components,
  ].join('\n');
}

export function errorStack(error: unknown): string {
  return errorParts(error).stack;
}
