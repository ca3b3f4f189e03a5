import { describe, expect, it } from 'vitest';
import { compareTimestamps, isTimestamp, parseTimestamp, sameInstant } from './timestamp';

describe('timestamps', () => {
  it.each([
    '2024-05-01T10:00:00Z',
    '2024-05-01T10:00:00.123456789Z',
    '2024-05-01T19:00:00+09:00',
    '2024-02-29T00:00:00-05:30',
  ])('accepts %s', (text) => {
    expect(isTimestamp(text)).toBe(true);
  });

  it.each([
    '2024-05-01',
    '2024-05-01T10:00:00',
    '2024-05-01 10:00:00Z',
    '2023-02-29T00:00:00Z',
    '2024-13-01T00:00:00Z',
    '2024-05-01T24:00:00Z',
    '2024-05-01T10:00:60Z',
    '2024-05-01T10:00:00+24:00',
    '2024-05-01T10:00:00.Z',
  ])('rejects %s', (text) => {
    expect(isTimestamp(text)).toBe(false);
  });

  it('compares offsets as the same instant', () => {
    expect(sameInstant('2024-05-01T09:00:00+09:00', '2024-05-01T00:00:00Z')).toBe(true);
    expect(compareTimestamps('2024-05-01T09:00:00+09:00', '2024-05-01T00:00:01Z')).toBe(-1);
  });

  it('compares fractions digit by digit beyond milliseconds', () => {
    expect(compareTimestamps('2024-05-01T00:00:00.0001Z', '2024-05-01T00:00:00.00010Z')).toBe(0);
    expect(compareTimestamps('2024-05-01T00:00:00.0001Z', '2024-05-01T00:00:00.00011Z')).toBe(-1);
    expect(compareTimestamps('2024-05-01T00:00:00.9Z', '2024-05-01T00:00:00Z')).toBe(1);
  });

  it('agrees with Date.parse for whole seconds across eras', () => {
    for (const text of [
      '1970-01-01T00:00:00Z',
      '1969-12-31T23:59:59Z',
      '2000-02-29T12:34:56+01:00',
      '0001-01-01T00:00:00Z',
      '9999-12-31T23:59:59Z',
    ]) {
      expect(parseTimestamp(text)?.seconds).toBe(Date.parse(text) / 1000);
    }
  });
});
