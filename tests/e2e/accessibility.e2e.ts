// Every screen of the window checked by axe-core, a rule set nobody here
// wrote, injected into the real page: in the dark theme, the light one and
// the accessible palette on each, any violation of any impact fails with its
// rule and where it was found. Then the keyboard alone, heard through the
// window's live regions.
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { deflateSync } from 'node:zlib';
import { utils, write } from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { choosePath } from './nativeDialogs';
import { Keys, runProgramForFile, type Session } from './webdriver';
import {
  clickButton,
  compareTexts,
  dropFiles,
  freshIntake,
  paste,
  waitForText,
} from './workspacePage';

const app = runProgramForFile();

const AXE_SOURCE = readFileSync(
  resolve(import.meta.dirname, '../../node_modules/axe-core/axe.min.js'),
  'utf8',
);

interface Violation {
  id: string;
  impact: string | null;
  nodes: { target: string[]; failureSummary?: string }[];
}

/** The violations axe-core finds on the page as it is now, one line each. */
async function axeViolations(session: Session): Promise<string[]> {
  const loaded = await session.execute<boolean>('return typeof window.axe === "object"');
  if (!loaded) await session.execute(`${AXE_SOURCE};\nreturn true;`);
  const found = await session.executeAsync<Violation[] | string>(
    `const done = arguments[arguments.length - 1];
     window.axe
       .run(document, { resultTypes: ['violations'] })
       .then((r) => done(r.violations.map((v) => ({
         id: v.id,
         impact: v.impact,
         nodes: v.nodes.map((n) => ({ target: n.target.map(String), failureSummary: n.failureSummary })),
       }))), (e) => done(String(e)));`,
  );
  if (typeof found === 'string') throw new Error(`axe-core failed: ${found}`);
  return found.flatMap((v) =>
    v.nodes.map(
      (n) =>
        `${v.id} (${v.impact ?? 'none'}) at ${n.target.join(' ')}: ${(n.failureSummary ?? '').replace(/\s+/gu, ' ')}`,
    ),
  );
}

/**
 * Buttons that show no text of their own and are not named in Japanese: a
 * name such as "Close" or none at all would be all a screen reader says.
 */
const unnamedIconButtons = (session: Session) =>
  session.execute<string[]>(
    `const japanese = /[\\p{Script=Hiragana}\\p{Script=Katakana}\\p{Script=Han}]/u;
     const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
     const nameOf = (e) => {
       const by = e.getAttribute('aria-labelledby');
       if (by) return by.split(/\\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' ');
       return e.getAttribute('aria-label') ?? e.getAttribute('title') ?? '';
     };
     return [...document.querySelectorAll('button, [role="button"]')]
       .filter((e) => shown(e) && e.textContent.trim() === '')
       .filter((e) => !japanese.test(nameOf(e)))
       .map((e) => 'icon-only button without a Japanese name: ' + e.outerHTML.slice(0, 160));`,
  );

// The accessible palette is checked on both themes.
type Look = 'dark' | 'light' | 'accessible' | 'accessible-light';
const LOOKS: readonly Look[] = ['dark', 'light', 'accessible', 'accessible-light'];

const rootClasses = (session: Session) =>
  session.execute<string>(
    'return document.documentElement.className + " " + document.body.className',
  );

/** Runs a command of the palette by typing its label, as a keyboard user would. */
async function runFromPalette(session: Session, query: string): Promise<void> {
  if (await session.execute<boolean>('return !!document.querySelector(".palette")')) {
    await session.chord(Keys.escape);
    await session.waitFor(() =>
      session.execute<boolean>('return !document.querySelector(".palette")'),
    );
  }
  await session.chord(Keys.control, 'k');
  await session.waitFor(() =>
    session.execute<boolean>(
      'return document.activeElement?.classList.contains("palette-input") === true',
    ),
  );
  await session.typeText(query);
  await session.waitFor(() =>
    session.execute<boolean>(
      `const first = document.querySelector('.palette-item');
       return !!first && first.textContent.includes(arguments[0]);`,
      [query],
    ),
  );
  await session.chord(Keys.enter);
  await session.waitFor(() =>
    session.execute<boolean>('return !document.querySelector(".palette")'),
  );
}

/** Puts the window in one of the looks: a theme, with or without the accessible palette. */
async function applyLook(session: Session, look: Look): Promise<void> {
  const theme = look.endsWith('light') ? 'light' : 'dark';
  const accessible = look.startsWith('accessible');
  if (!(await rootClasses(session)).split(' ').includes(theme)) {
    await runFromPalette(session, theme === 'light' ? 'テーマ: ライト' : 'テーマ: ダーク');
    await session.waitFor(async () => (await rootClasses(session)).split(' ').includes(theme));
  }
  const on = (await rootClasses(session)).includes('palette-accessible');
  if (on !== accessible) {
    await runFromPalette(session, accessible ? '色覚に配慮した配色にする' : '標準の配色に戻す');
    await session.waitFor(
      async () => (await rootClasses(session)).includes('palette-accessible') === accessible,
    );
  }
}

/**
 * Checks the screen `show` brings up in every look. `show` runs again after
 * each change of look when the screen is one a command closes (the palette).
 */
async function checkScreen(
  name: string,
  show: (session: Session) => Promise<void>,
  options: { reopen?: (session: Session) => Promise<void> } = {},
): Promise<void> {
  const { session } = app;
  await show(session);
  const found: string[] = [];
  for (const look of LOOKS) {
    await applyLook(session, look);
    if (options.reopen) await options.reopen(session);
    // Transitions of colour must have ended before contrast is measured.
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const ending = document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity);
       Promise.all(ending.map((a) => a.finished.catch(() => null))).then(() => done(null));`,
    );
    await app.screenshot(`a11y-${name}-${look}.png`);
    found.push(...(await axeViolations(session)).map((line) => `[${look}] ${line}`));
    found.push(...(await unnamedIconButtons(session)).map((line) => `[${look}] ${line}`));
  }
  expect(found, `axe-core on ${name}`).toEqual([]);
}

/** A PNG of solid colour with one square of another, written without any library. */
function png(width: number, height: number, square: number): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff]! ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const inside = x >= square && x < square + 20 && y >= 10 && y < 30;
      raw.set(inside ? [220, 40, 40] : [40, 90, 200], y * (width * 3 + 1) + 1 + x * 3);
    }
  }
  const deflated = deflateSync(raw);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflated),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function book(rows: string[][]): number[] {
  const b = utils.book_new();
  utils.book_append_sheet(b, utils.aoa_to_sheet(rows), '売上');
  return [...new Uint8Array(write(b, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer)];
}

async function compareDropped(
  session: Session,
  left: { name: string; bytes: number[] },
  right: { name: string; bytes: number[] },
  ready: string,
): Promise<void> {
  await freshIntake(session);
  await dropFiles(session, 0, [left]);
  await dropFiles(session, 1, [right]);
  await waitForText(session, '.intake-status', '比較できます');
  await clickButton(session, '比較する');
  await session.waitFor(() =>
    session.execute<boolean>('return !!document.querySelector(arguments[0])', [ready]),
  );
}

// The changes from line 10 on: axe-core leaves a text of one character
// (a line number below 10) unjudged.
const COMMON = Array.from({ length: 9 }, (_, i) => `line ${i + 1}`);
const LEFT_TEXT = [...COMMON, 'ten', 'eleven', 'twelve', 'thirteen', ''].join('\n');
const RIGHT_TEXT = [...COMMON, 'TEN', 'eleven', 'thirteen', 'fourteen', ''].join('\n');

/**
 * The contrast of each change colour against the diff's ground and against
 * its own row's tint laid over that ground, as the page's style sheet has
 * them now.
 */
const changeColourContrasts = (session: Session) =>
  session.execute<Record<string, number>>(
    `const style = getComputedStyle(document.body);
     const probe = document.createElement('span');
     document.body.append(probe);
     const rgba = (name) => {
       probe.style.color = style.getPropertyValue(name).trim();
       const m = getComputedStyle(probe).color.match(/[\\d.]+/g).map(Number);
       return [m[0], m[1], m[2], m[3] ?? 1];
     };
     const over = ([r, g, b, a], [R, G, B]) => [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a)];
     const lum = (c) => c.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
       .reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
     const ratio = (x, y) => { const [a, b] = [lum(x), lum(y)].sort((p, q) => q - p); return (a + 0.05) / (b + 0.05); };
     const ground = rgba('--kv-diff-bg').slice(0, 3);
     const out = {};
     for (const kind of ['added', 'removed', 'modified']) {
       const text = over(rgba('--kv-diff-' + kind + '-text'), ground);
       out[kind + ' on the ground'] = ratio(text, ground);
       if (kind !== 'modified') out[kind + ' on its row'] = ratio(text, over(rgba('--kv-diff-' + kind + '-row-bg'), ground));
     }
     probe.remove();
     return out;`,
  );

describe('axe-core finds nothing on any screen, in any look', () => {
  it('the intake', async () => {
    await checkScreen('intake', async (session) => {
      await freshIntake(session);
      // Both sides filled, so that the primary button shows its enabled face.
      await paste(session, 'left', LEFT_TEXT);
      await paste(session, 'right', RIGHT_TEXT);
      await waitForText(session, '.intake-status', '比較できます');
    });
  });

  it('the text results side by side', async () => {
    await checkScreen('text-split', (session) => compareTexts(session, LEFT_TEXT, RIGHT_TEXT));
  });

  it('the change colours stand 3:1 against their grounds in every look', async () => {
    const { session } = app;
    await compareTexts(session, LEFT_TEXT, RIGHT_TEXT);
    const weak: string[] = [];
    for (const look of LOOKS) {
      await applyLook(session, look);
      const found = await changeColourContrasts(session);
      expect(Object.keys(found)).toHaveLength(5);
      for (const [what, ratio] of Object.entries(found)) {
        if (ratio < 3) weak.push(`[${look}] ${what}: ${ratio.toFixed(2)}:1`);
      }
    }
    expect(weak).toEqual([]);
  });

  it('the text results with the side panel open', async () => {
    await checkScreen('text-panel', async (session) => {
      await compareTexts(session, LEFT_TEXT, RIGHT_TEXT);
      await runFromPalette(session, 'サイドパネルを開閉');
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".inspector-tabs")'),
      );
    });
  });

  it('the text results unified', async () => {
    await checkScreen('text-unified', async (session) => {
      await compareTexts(session, LEFT_TEXT, RIGHT_TEXT);
      await runFromPalette(session, '統合表示');
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".kv-diff-pane--unified")'),
      );
    });
  });

  it('the command palette', async () => {
    const open = async (session: Session) => {
      await session.chord(Keys.control, 'k');
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".palette-item")'),
      );
    };
    await checkScreen('palette', (session) => freshIntake(session), { reopen: open });
  });

  it('the library drawer', async () => {
    await checkScreen('library', async (session) => {
      await freshIntake(session);
      await clickButton(session, 'ライブラリ');
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".library-drawer")'),
      );
    });
  });

  it('the settings page', async () => {
    await checkScreen('settings', async (session) => {
      await session.click('button[aria-label="設定"]');
      await session.waitFor(() =>
        session.execute<boolean>(
          'return !!document.querySelector("#settings-appearance, .settings-page")',
        ),
      );
    });
  });

  it('a folder comparison', async () => {
    const root = mkdtempSync(join(app.home, 'a11y-folders-'));
    for (const [side, files] of [
      ['left', { 'same.txt': 'a\n', 'main.c': 'return 0;\n', 'gone.txt': 'old\n' }],
      ['right', { 'same.txt': 'a\n', 'main.c': 'return 1;\n', 'new.txt': 'new\n' }],
    ] as const) {
      mkdirSync(join(root, side));
      for (const [name, text] of Object.entries(files)) writeFileSync(join(root, side, name), text);
    }
    await checkScreen('folders', async (session) => {
      await clickButton(session, 'フォルダを比較');
      await session.waitFor(() =>
        session.execute<boolean>('return !!document.querySelector(".folder-view")'),
      );
      for (const side of ['left', 'right'] as const) {
        const label = side === 'left' ? '左フォルダを選択' : '右フォルダを選択';
        await session.execute(
          'document.querySelector(`.folder-picker-button[data-side="${arguments[0]}"]`).click()',
          [side],
        );
        await choosePath(label, join(root, side));
        await waitForText(session, '.folder-pickers', side);
      }
      await clickButton(session, '比較開始');
      await waitForText(session, '.folder-counts', '1 差分');
    });
  });

  it('a workbook pair', async () => {
    await checkScreen('workbook', (session) =>
      compareDropped(
        session,
        {
          name: 'before.xlsx',
          bytes: book([
            ['品目', '数'],
            ['りんご', '30'],
            ['みかん', '50'],
          ]),
        },
        {
          name: 'after.xlsx',
          bytes: book([
            ['品目', '数'],
            ['りんご', '40'],
            ['ぶどう', '50'],
          ]),
        },
        '.sheet-grid .sheet-cell',
      ).then(() => clickButton(session, '次の変更セル')),
    );
  });

  it('an image pair', async () => {
    await checkScreen('image', (session) =>
      compareDropped(
        session,
        { name: 'before.png', bytes: [...png(80, 40, 10)] },
        { name: 'after.png', bytes: [...png(80, 40, 20)] },
        '.image-statistics',
      ),
    );
  });

  it('the merge view', async () => {
    // Long enough that every pane scrolls.
    const lines = (change: string) =>
      Array.from({ length: 120 }, (_, i) => (i % 30 === 7 ? `${change} ${i}` : `line ${i}`)).join(
        '\n',
      );
    await checkScreen('merge', async (session) => {
      await compareTexts(session, lines('left'), lines('right'));
      await clickButton(session, 'マージを開始');
      await waitForText(session, '.kv-merge-title', 'マージエディタ');
    });
  });
});

const TAB = '\uE004';

/** Presses Tab (with Shift, backwards) until the focused element matches `css`; fails after `most` presses. */
async function tabTo(session: Session, css: string, backwards = false, most = 80): Promise<void> {
  for (let i = 0; i < most; i++) {
    if (
      await session.execute<boolean>('return !!document.activeElement?.matches(arguments[0])', [
        css,
      ])
    ) {
      return;
    }
    await (backwards ? session.chord(Keys.shift, TAB) : session.chord(TAB));
  }
  throw new Error(`Tab never reached ${css}`);
}

const WINDOW_REGION = '[role="status"][data-count]';
const TAB_REGION = '.tab-bar [role="status"]';

describe('the keyboard alone', () => {
  it('hears a failed comparison and a file that could not be read in the window, once each', async () => {
    const { session } = app;
    await freshIntake(session);
    // Everything the window's live region says from here on, in order.
    await session.execute(
      `window.kvHeard = [];
       const region = document.querySelector(arguments[0]);
       let count = region.dataset.count;
       new MutationObserver(() => {
         if (region.dataset.count === count) return;
         count = region.dataset.count;
         window.kvHeard.push(region.textContent);
       }).observe(region, { attributes: true, childList: true, characterData: true, subtree: true });`,
      [WINDOW_REGION],
    );
    const heard = () => session.execute<string[]>('return window.kvHeard');
    await compareDropped(
      session,
      { name: 'cut.png', bytes: [...png(80, 40, 10).subarray(0, 40)] },
      { name: 'after.png', bytes: [...png(80, 40, 20)] },
      '.image-message',
    );
    await waitForText(session, WINDOW_REGION, '画像の読み込みに失敗しました');

    // A common ancestor that is no text: the notice says so, and the window says it once.
    await freshIntake(session);
    await paste(session, 'left', 'one\nLEFT\n');
    await paste(session, 'right', 'one\nRIGHT\n');
    await clickButton(session, '比較する');
    await clickButton(session, 'マージを開始');
    await waitForText(session, '.kv-merge-title', 'マージエディタ');
    await session.execute(
      `const input = document.querySelector('[data-testid="merge-base-input"]');
       const transfer = new DataTransfer();
       transfer.items.add(new File([new Uint8Array([0x6f, 0x6e, 0x65, 0, 0, 0x0a])], 'base.bin'));
       input.files = transfer.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await waitForText(session, WINDOW_REGION, 'base.bin を読み込めませんでした');
    // The notice shows it without an alert of its own, so it is not heard twice.
    await waitForText(
      session,
      '.notice-bar [data-notice="error"]',
      'base.bin を読み込めませんでした',
    );
    expect(
      await session.execute<number>(
        'return document.querySelectorAll(".notice-bar [role=alert], .notice-bar [aria-live]").length',
      ),
    ).toBe(0);

    // Something else said afterwards: anything said twice would stand before it.
    await session.chord(Keys.alt, 'n');
    await waitForText(session, '.tab-list', '新しい比較');
    await session.chord(Keys.control, 'w');
    await waitForText(session, WINDOW_REGION, 'を閉じました');
    const said = await heard();
    const failures = said.filter((text) => /失敗|読み込めません/.test(text));
    expect(failures).toHaveLength(2);
    expect(failures[0]).toContain('画像の読み込みに失敗しました');
    expect(failures[1]).toContain('base.bin を読み込めませんでした');
    expect(said.at(-1)).toContain('を閉じました');
  });

  it('opens a pair, steps through its changes, opens the merge and closes the tab, all heard', async () => {
    const { session } = app;
    await freshIntake(session);
    await session.execute('document.activeElement?.blur()');
    await tabTo(session, '.input-slot[data-side="left"] textarea');
    await session.typeText(['a', 'b', 'c', 'd', 'e', 'f', 'g', ''].join(Keys.enter));
    await tabTo(session, '.input-slot[data-side="right"] textarea');
    await session.typeText(['a', 'B', 'c', 'D', 'e', 'F', 'g', ''].join(Keys.enter));
    await session.chord(Keys.control, Keys.enter);
    await waitForText(session, WINDOW_REGION, '比較が完了しました: 3 差分');

    await session.chord(Keys.alt, Keys.down);
    await waitForText(session, WINDOW_REGION, '2 / 3 差分');
    await session.chord(Keys.alt, Keys.down);
    await waitForText(session, WINDOW_REGION, '3 / 3 差分');
    await session.chord(Keys.alt, Keys.up);
    await waitForText(session, WINDOW_REGION, '2 / 3 差分');

    await tabTo(session, 'button:not([disabled])');
    await session.waitFor(async () => {
      const at = await session.execute<string>('return document.activeElement?.textContent ?? ""');
      if (at.includes('マージを開始')) return true;
      await session.chord(TAB);
      return false;
    });
    await session.chord(Keys.enter);
    await waitForText(session, '.kv-merge-title', 'マージエディタ');
    // The panes scroll, so each is a stop of its own.
    await tabTo(session, '.kv-merge-pane-scroll[role="region"]');
    expect(
      await session.execute<string | null>(
        'return document.querySelector(\'.kv-merge-pane-scroll[role="region"]\').getAttribute("aria-label")',
      ),
    ).toBeTruthy();

    // Ctrl+W closes a tab and says so; the keyboard goes on from the tab left active.
    await session.chord(Keys.alt, 'n');
    await waitForText(session, '.tab-list', '新しい比較');
    const tabs = () =>
      session.execute<number>('return document.querySelectorAll("[role=tab]").length');
    expect(await tabs()).toBe(2);
    await session.chord(Keys.control, 'w');
    await waitForText(session, WINDOW_REGION, 'を閉じました');
    expect(await tabs()).toBe(1);
    // The strip hands the keyboard to the tab left active.
    await session.waitFor(() =>
      session.execute<boolean>(
        'return document.activeElement?.matches("[role=tab][aria-selected=true]") === true',
      ),
    );
    // From the tab, the next stop is its close button.
    await session.chord(TAB);
    expect(
      await session.execute<boolean>(
        'return document.activeElement.classList.contains("tab-close")',
      ),
    ).toBe(true);
    const label = await session.execute<string>(
      'return document.querySelector("[role=tab][aria-selected=true]").getAttribute("aria-label")',
    );
    await session.chord(Keys.enter);
    await waitForText(session, TAB_REGION, `${label}を閉じました`);
    await session.waitFor(() =>
      session.execute<boolean>('return document.activeElement?.getAttribute("role") === "tab"'),
    );
    expect(
      await session.execute<number>('return document.querySelectorAll(".kv-merge-title").length'),
    ).toBe(0);
  });
});
