import { describe, expect, it } from 'vitest';
import { formatBytes, groupDigits } from './numberText';

const MB = 1024 * 1024;

describe('numbers as the window writes them', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [MB, '1.0 MB'],
    [5 * MB, '5.0 MB'],
    [3 * 1024 * MB, '3.00 GB'],
  ])('writes %d bytes as %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1,000'],
    [1234567, '1,234,567'],
    [-4000, '-4,000'],
  ])('groups the digits of %d as %s', (n, text) => {
    expect(groupDigits(n)).toBe(text);
  });
});
