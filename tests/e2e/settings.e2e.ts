// Settings, appearance, the AI summary and the update notice in the program
// window, with loopback stand-ins for the outside servers and a real Secret
// Service (gnome-keyring-daemon on the run's private session bus).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';
import { compareTexts, clickButton, waitForText } from './workspacePage';

const SHOTS = process.env.KELVORIN_E2E_SHOTS;

const app = runProgramForFile();

async function shot(name: string) {
  await app.screenshot(name);
  if (SHOTS) {
    mkdirSync(SHOTS, { recursive: true });
    writeFileSync(join(SHOTS, name), await app.session.screenshot());
  }
}

const rootTheme = () => app.session.execute<string>('return document.documentElement.className');

describe('settings in the program window', () => {
  it('is dark without a desktop preference, and each choice applies and stays', async () => {
    expect(await rootTheme()).toContain('dark');
    await app.session.click('button[aria-label="設定"]');
    await waitForText(app.session, '.settings-title', '設定');
    expect(await app.session.execute<string>('return document.activeElement?.textContent')).toBe(
      '設定',
    );
    await shot('settings-dark.png');
    await app.session.clickXPath('//label[.//span[text()="ライト"]]');
    expect(await rootTheme()).toContain('light');
    await app.session.clickXPath('//label[.//span[text()="コンパクト"]]');
    await app.session.clickXPath('//label[.//span[text()="色覚に配慮（橙 / 青）"]]');
    await shot('settings-light.png');
    const stored = await app.session.execute<Record<string, string | null>>(
      `return Object.fromEntries(['theme','kelvorin.density.v1','kelvorin.palette.v1'].map((k) => [k, localStorage.getItem(k)]));`,
    );
    expect(stored).toEqual({
      theme: 'light',
      'kelvorin.density.v1': 'compact',
      'kelvorin.palette.v1': 'accessible',
    });
    await clickButton(app.session, '比較に戻る');
    await compareTexts(app.session, 'alpha\nbeta\ngamma\n', 'alpha\nBETA\ngamma\ndelta\n');
    await shot('diff-light-accessible.png');
    await app.session.execute(
      `localStorage.setItem('kelvorin.palette.v1', 'default'); localStorage.setItem('kelvorin.density.v1', 'standard'); window.dispatchEvent(new Event('kelvorin:palette-changed'));`,
    );
    await shot('diff-light.png');
    await app.session.click('button[aria-label="設定"]');
    await app.session.clickXPath('//label[.//span[text()="ダーク"]]');
    await clickButton(app.session, '比較に戻る');
    await shot('diff-dark.png');
  });
});
