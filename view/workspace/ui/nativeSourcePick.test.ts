import { describe, expect, it, vi } from 'vitest';
import {
  OPEN_FAILED_TITLE,
  pickNativeSource,
  REGISTERING_TEXT,
  type NativePickHost,
} from './nativeSourcePick';

const picked = { sourceId: 'source-1', filename: 'big.log', size: 3_000_000_000, modifiedMs: 0 };

function host(change: Partial<NativePickHost> = {}) {
  const statuses: (string | null)[] = [];
  const h = {
    side: 'right' as const,
    pick: vi.fn(async () => picked),
    release: vi.fn(async () => null),
    load: vi.fn(() => true),
    setStatus: (text: string | null) => statuses.push(text),
    setLoading: vi.fn(),
    notifyError: vi.fn(),
    ...change,
  };
  return { h, statuses };
}

describe('handing a large text to the native engine', () => {
  it('stores only the handle with its metadata and says so while the dialog is open', async () => {
    const { h, statuses } = host();
    expect(await pickNativeSource(h)).toBe('loaded');
    expect(h.pick).toHaveBeenCalledWith('right');
    expect(h.load).toHaveBeenCalledWith({
      content: '',
      filename: 'big.log',
      sourceMetadata: {
        name: 'big.log',
        sizeBytes: 3_000_000_000,
        modifiedAt: '1970-01-01T00:00:00.000Z',
        picker: 'native',
      },
      nativeSource: picked,
    });
    expect(statuses).toEqual([REGISTERING_TEXT, null]);
    expect(h.release).not.toHaveBeenCalled();
  });

  it('ends quietly when the dialog is cancelled', async () => {
    const { h } = host({ pick: vi.fn(async () => null) });
    expect(await pickNativeSource(h)).toBe('cancelled');
    expect(h.notifyError).not.toHaveBeenCalled();
  });

  it.each([
    ['the workspace refuses it', { load: vi.fn(() => false) }],
    ['the recovery check refuses it', { checkRecovery: vi.fn(async () => false) }],
  ])('gives the source back at once when %s', async (_, change) => {
    const { h } = host(change);
    expect(await pickNativeSource(h)).toBe('refused');
    expect(h.release).toHaveBeenCalledWith('source-1');
  });

  it('shows the engine’s message when the pick fails', async () => {
    const { h } = host({
      pick: vi.fn(async () => {
        throw new Error('開いているファイルが多すぎます。不要な比較を閉じてください');
      }),
    });
    expect(await pickNativeSource(h)).toBe('failed');
    expect(h.notifyError).toHaveBeenCalledWith(
      OPEN_FAILED_TITLE,
      '開いているファイルが多すぎます。不要な比較を閉じてください',
    );
    expect(h.setLoading).toHaveBeenLastCalledWith(false);
  });
});
