import { describe, expect, it } from 'vitest';
import { EngineError, engineFailureOf } from './engineError';

class SampleLimitError extends EngineError {
  readonly code = 'SAMPLE_LIMIT';
  readonly category = 'resourceLimit';
  readonly retryable = false;
}

describe('engine failures', () => {
  it('are recognised by their class, not by the fields an object carries', () => {
    expect(engineFailureOf(new SampleLimitError('too much'))).toEqual({
      code: 'SAMPLE_LIMIT',
      category: 'resourceLimit',
      retryable: false,
    });
    const lookalike = Object.assign(new Error('x'), {
      code: 'SAMPLE_LIMIT',
      category: 'resourceLimit',
      retryable: false,
    });
    expect(engineFailureOf(lookalike)).toBeUndefined();
    expect(engineFailureOf('SAMPLE_LIMIT')).toBeUndefined();
  });
});
