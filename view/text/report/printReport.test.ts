// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PRINT_ROOT_ID, printReportBody } from './printReport';

afterEach(() => vi.useRealTimers());

describe('printing a report', () => {
  it('prints the body in its own container and removes it at the latest 1000 ms later', () => {
    vi.useFakeTimers();
    const print = vi.fn(() => {
      expect(document.getElementById(PRINT_ROOT_ID)?.textContent).toContain('本文');
    });
    window.print = print;
    const stale = document.createElement('div');
    stale.id = PRINT_ROOT_ID;
    document.body.append(stale);
    printReportBody('<p>本文</p>');
    expect(print).toHaveBeenCalledOnce();
    expect(document.querySelectorAll(`#${PRINT_ROOT_ID}`)).toHaveLength(1);
    vi.advanceTimersByTime(999);
    expect(document.getElementById(PRINT_ROOT_ID)).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
  });

  it('removes the container after printing, and fails where printing is not available', () => {
    window.print = () => undefined;
    printReportBody('<p>x</p>');
    window.dispatchEvent(new Event('afterprint'));
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
    window.print = undefined as unknown as typeof window.print;
    expect(() => printReportBody('<p>x</p>')).toThrow();
  });
});
