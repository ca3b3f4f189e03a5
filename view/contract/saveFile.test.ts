import { describe, expect, it, vi } from 'vitest';
import { saveAndTell, type SaveOutcome } from './saveFile';

const file = { name: 'r.csv', text: 'a,b\r\n', mediaType: 'text/csv' };
const messages = { saved: '保存した', failed: '保存できない' };

describe('saveAndTell', () => {
  it.each<[string, () => Promise<SaveOutcome>, string[]]>([
    [
      'a written file',
      () => Promise.resolve({ kind: 'saved', path: '/home/u/r.csv' }),
      ['success'],
    ],
    ['a cancelled dialog', () => Promise.resolve({ kind: 'cancelled' }), []],
    ['a browser download whose end is unknown', () => Promise.resolve({ kind: 'handedOff' }), []],
    ['a failure', () => Promise.reject(new Error('/ro に保存できませんでした。')), ['error']],
  ])('says only what happened: %s', async (_name, save, said) => {
    const notices = { success: vi.fn(), error: vi.fn() };
    const spy = vi.fn(save);
    await saveAndTell(spy, file, messages, notices);
    expect(spy).toHaveBeenCalledWith('r.csv', 'a,b\r\n', 'text/csv');
    const told = [
      ...notices.success.mock.calls.map(() => 'success'),
      ...notices.error.mock.calls.map(() => 'error'),
    ];
    expect(told).toEqual(said);
    if (said[0] === 'success') {
      expect(notices.success).toHaveBeenCalledWith('保存した', { description: '/home/u/r.csv' });
    }
    if (said[0] === 'error') {
      expect(notices.error).toHaveBeenCalledWith('保存できない', {
        description: '/ro に保存できませんでした。',
      });
    }
  });
});
