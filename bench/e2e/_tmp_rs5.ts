import { Driver } from '../../tests/e2e/webdriver';
const driver = await Driver.start();
const session = await driver.open();
console.log(await session.execute<string>(`
  const names = Array.from({ length: 5000 }, (_, f) => 'left/f' + String(f).padStart(5, '0') + '.txt').reverse();
  const c = new Intl.Collator();
  let t = performance.now(); names.slice().sort(c.compare); const a = performance.now() - t;
  t = performance.now(); names.slice().sort((x, y) => (x < y ? -1 : x > y ? 1 : 0)); const b = performance.now() - t;
  const shuffled = names.slice().sort(() => Math.random() - 0.5);
  t = performance.now(); shuffled.slice().sort(c.compare); const d = performance.now() - t;
  return 'collator reversed ' + a.toFixed(1) + ' ms, shuffled ' + d.toFixed(1) + ' ms; code units ' + b.toFixed(1) + ' ms';`));
await driver.request('DELETE', `/session/${session.id}`).catch(() => undefined);
await driver.stop();
