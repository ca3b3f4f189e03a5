import { mkdirSync, mkdtempSync, writeFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Driver } from '../../tests/e2e/webdriver';
const root = mkdtempSync(join(tmpdir(), 'rs-'));
const dirs = ['left', 'right'].map((d) => join(root, d));
const line = (f: number, i: number) => `file ${f} line ${i}: ${'lorem ipsum dolor sit amet '.repeat(2)}\n`;
for (const d of dirs) { mkdirSync(d); for (let f = 0; f < 5000; f++) writeFileSync(join(d, `f${String(f).padStart(5, '0')}.txt`), Array.from({ length: 540 }, (_, i) => line(f, i)).join('')); }
const driver = await Driver.start();
const session = await driver.open();
await driver.request('POST', `/session/${session.id}/timeouts`, { script: 600000 });
await session.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent.includes('フォルダを比較')).click()`);
await session.waitFor(() => session.execute<boolean>('return !!document.querySelector(".folder-view")'));
for (const side of ['left', 'right']) {
  await session.execute(`const i = document.querySelector('.folder-picker input[data-side="${side}"]'); i.addEventListener('change', (e) => { window.__${side} = [...i.files]; e.stopImmediatePropagation(); }, { capture: true });`);
  await session.sendKeys(`.folder-picker input[data-side="${side}"]`, readdirSync(dirs[side === 'left' ? 0 : 1]).map((n) => join(dirs[side === 'left' ? 0 : 1], n)).join('\n'));
  await session.waitFor(() => session.execute<boolean>(`return !!window.__${side}`));
}
const body = `const { left, right, conc } = e.data; const t0 = performance.now(); let i = 0; let same = 0;
  const eq = (a, b) => { if (a.length !== b.length) return false; const n = a.length >>> 2; const wa = new Uint32Array(a.buffer, 0, n), wb = new Uint32Array(b.buffer, 0, n); for (let k = 0; k < n; k++) if (wa[k] !== wb[k]) return false; for (let k = n * 4; k < a.length; k++) if (a[k] !== b[k]) return false; return true; };
  const w = async () => { while (i < left.length) { const k = i++; const [a, b] = await Promise.all([left[k].arrayBuffer(), right[k].arrayBuffer()]); if (eq(new Uint8Array(a), new Uint8Array(b))) same++; } };
  await Promise.all(Array.from({ length: conc }, w)); return { ms: performance.now() - t0, same };`;
for (const conc of [16, 4]) {
  const main = await session.executeAsync<string>(`const done = arguments[arguments.length-1];
    const f = new Function('e', 'return (async () => {' + arguments[0] + '})()');
    f({ data: { left: window.__left, right: window.__right, conc: ${conc} } }).then((r) => done('main conc ${conc}: ' + r.ms.toFixed(0) + ' ms same ' + r.same), (e) => done('err ' + e));`, [body]).catch((e) => 'main err ' + e);
  console.log(main);
  const r = await session.executeAsync<string>(`const done = arguments[arguments.length-1];
    const url = URL.createObjectURL(new Blob(['onmessage = async (e) => { const r = await (async () => {' + arguments[0] + '})(); postMessage(r); };'], { type: 'text/javascript' }));
    const w = new Worker(url); w.onmessage = (e) => { done('worker conc ${conc}: ' + e.data.ms.toFixed(0) + ' ms same ' + e.data.same); w.terminate(); };
    w.postMessage({ left: window.__left, right: window.__right, conc: ${conc} });`, [body]);
  console.log(r);
}
await driver.request('DELETE', `/session/${session.id}`).catch(() => undefined);
await driver.stop();
rmSync(root, { recursive: true, force: true });
