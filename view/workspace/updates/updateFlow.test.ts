import { describe, expect, it, vi } from 'vitest';
import {
  downloadTitle,
  notesDescription,
  startUpdateCheck,
  type NativeUpdater,
  type UpdateNotices,
} from './updateFlow';

const flush = () => new Promise((r) => setTimeout(r, 0));

function harness(updater: Partial<NativeUpdater>) {
  const events: string[] = [];
  let press: (() => void) | null = null;
  const notices: UpdateNotices = {
    offer: (id, title, description, onUpdate) => {
      events.push(`offer ${id} ${title} | ${description}`);
      press = onUpdate;
    },
    loading: (id, title) => events.push(`loading ${title}`),
    success: (id, title) => events.push(`success ${title}`),
    failure: (id, title, description) => events.push(`failure ${title} | ${description}`),
  };
  const full: NativeUpdater = {
    source: async () => 'https://updates.example/latest.json',
    check: async () => ({ version: '0.4.0', notes: '  Faster\n\n folders.  ' }),
    install: async () => undefined,
    relaunch: vi.fn(async () => undefined),
    release: vi.fn(async () => undefined),
    ...updater,
  };
  const recorded: string[] = [];
  const stop = startUpdateCheck({ updater: full, notices, record: (a) => recorded.push(a) });
  return { events, press: () => press?.(), recorded, stop, updater: full };
}

describe('the update notice', () => {
  it('cuts 400-character notes to 179 characters and "…", and says something when there are none', () => {
    const cut = notesDescription('あ'.repeat(400));
    expect(Array.from(cut)).toHaveLength(180);
    expect(cut.endsWith('あ…')).toBe(true);
    expect(notesDescription('a'.repeat(180))).toBe('a'.repeat(180));
    expect(notesDescription(' \n\t ')).toBe('新しいバージョンをダウンロードできます。');
  });

  it('shows the percentage only when the length is known, capped at 100', () => {
    expect(downloadTitle('0.4.0', { received: 5000, total: null })).toBe(
      'kelvorin 0.4.0 をダウンロード中…',
    );
    expect(downloadTitle('0.4.0', { received: 333, total: 1000 })).toBe(
      'kelvorin 0.4.0 をダウンロード中… (33%)',
    );
    expect(downloadTitle('0.4.0', { received: 1200, total: 1000 })).toBe(
      'kelvorin 0.4.0 をダウンロード中… (100%)',
    );
  });

  it('logs the check, offers the version, downloads with progress, then relaunches', async () => {
    const h = harness({
      install: async (onProgress) => {
        onProgress({ received: 50, total: 100 });
        onProgress({ received: 100, total: 100 });
      },
    });
    await flush();
    expect(h.recorded).toEqual(['https://updates.example/latest.json']);
    expect(h.events).toEqual([
      'offer desktop-update-0.4.0 kelvorin 0.4.0 を利用できます | Faster folders.',
    ]);
    h.press();
    await flush();
    expect(h.events.slice(1)).toEqual([
      'loading kelvorin 0.4.0 をダウンロード中…',
      'loading kelvorin 0.4.0 をダウンロード中… (50%)',
      'loading kelvorin 0.4.0 をダウンロード中… (100%)',
      'success 更新をインストールしました。再起動します…',
    ]);
    expect(h.updater.relaunch).toHaveBeenCalledOnce();
    h.stop();
    expect(h.updater.release).toHaveBeenCalledOnce();
  });

  it('reports a refused package with its message and does not relaunch', async () => {
    const h = harness({
      install: async () => {
        throw new Error('更新パッケージの署名を確認できません。');
      },
    });
    await flush();
    h.press();
    await flush();
    expect(h.events.at(-1)).toBe(
      'failure 更新をインストールできませんでした | 更新パッケージの署名を確認できません。',
    );
    expect(h.updater.relaunch).not.toHaveBeenCalled();
  });

  it('ignores a failed check and makes no request without an update server', async () => {
    const failed = harness({ check: async () => Promise.reject(new Error('offline')) });
    const none = harness({ source: async () => null });
    await flush();
    expect(failed.events).toEqual([]);
    expect(none.recorded).toEqual([]);
    expect(none.events).toEqual([]);
  });
});
