import { describe, expect, it } from 'vitest';
import { bytesToHex, sha256Digest, utf8Bytes } from '../contract/sha256';
import { damagedDescription, READ_ONLY_TITLE, tellStorageReport } from './storageNotices';

describe('what the start-up check of the data folder found', () => {
  it('names each store that could not be read and the copies kept', () => {
    const tabs = bytesToHex(sha256Digest(utf8Bytes('kelvorin.openTabs'))).toUpperCase();
    const text = damagedDescription([
      {
        store: 'localstorage',
        path: '/d/ls',
        database: '',
        kept: ['/d/ls.damaged-20270103-010203'],
      },
      {
        store: 'indexeddb',
        path: '/d/idb',
        database: tabs,
        kept: ['/d/idb.damaged-1', '/d/idb-wal.damaged-1'],
      },
      { store: 'indexeddb', path: '/d/x', database: 'FFFF', kept: [] },
    ]);
    expect(
      damagedDescription(
        [{ store: 'localstorage', path: '/d/ls/a', database: '', kept: ['/d/ls/a.damaged-1'] }],
        '/d',
      ),
    ).toBe(
      '読み込めなかったもの: 作業中の比較の自動保存。壊れたファイルの写しをデータフォルダ（/d）に残しました: ls/a.damaged-1。読み込めた内容で起動しています。',
    );
    expect(text).toBe(
      '読み込めなかったもの: 作業中の比較の自動保存、前回開いていた比較タブ、その他の保存データ。' +
        '壊れたファイルの写しを残しました: /d/ls.damaged-20270103-010203、/d/idb.damaged-1、/d/idb-wal.damaged-1。' +
        '元のファイルはそのまま残しています: /d/x。読み込めた内容で起動しています。',
    );
  });

  it('says a read-only folder once, kept on screen, and nothing for a sound folder', () => {
    const shown: string[] = [];
    const notices = {
      warning: (t: string, o?: { persistent?: boolean }) =>
        void shown.push(`${t}|${o?.persistent}`),
    };
    tellStorageReport({ dataFolder: '/d', readOnly: false, damaged: [] }, notices);
    expect(shown).toEqual([]);
    tellStorageReport({ dataFolder: '/d', readOnly: true, damaged: [] }, notices);
    expect(shown).toEqual([`${READ_ONLY_TITLE}|true`]);
  });
});
