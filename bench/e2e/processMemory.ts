// What the program's processes hold, read from /proc: resident size (RSS) and
// proportional share (PSS, shared pages split among their users), for the
// window's process, the web engine's page process and its network process.
import { readFileSync } from 'node:fs';
import { programProcesses } from '../../tests/e2e/programProcesses';

const MIB = 1024 * 1024;

export type ProcessMemory = { name: string; rss: number; pss: number };

function rollup(pid: number): { rss: number; pss: number } {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name: string) =>
    Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'mu').exec(text)?.[1]) * 1024;
  return { rss: field('Rss'), pss: field('Pss') };
}

const NAMES: [RegExp, string][] = [
  [/^WebKitWebProces/u, 'web'],
  [/^WebKitNetworkPr/u, 'network'],
  [/^kelvorin/u, 'main'],
];

/** Each process of the program run on `home`, by role, with what it holds now. */
export function programMemory(home: string): ProcessMemory[] {
  const out: ProcessMemory[] = [];
  for (const pid of programProcesses(home)) {
    let comm = '';
    try {
      comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const name = NAMES.find(([pattern]) => pattern.test(comm))?.[1] ?? comm;
      out.push({ name, ...rollup(pid) });
    } catch {
      // ended meanwhile
    }
  }
  return out.sort((a, b) => a.name.localeCompare(b.name));
}

export const total = (memory: ProcessMemory[]) =>
  memory.reduce((sum, p) => ({ rss: sum.rss + p.rss, pss: sum.pss + p.pss }), { rss: 0, pss: 0 });

/** "main 120/40, network 60/15, web 210/73; all 390/128 MiB RSS/PSS". */
export function describeMemory(memory: ProcessMemory[]): string {
  const mib = (bytes: number) => (bytes / MIB).toFixed(0);
  const all = total(memory);
  return (
    memory.map((p) => `${p.name} ${mib(p.rss)}/${mib(p.pss)}`).join(', ') +
    `; all ${mib(all.rss)}/${mib(all.pss)} MiB RSS/PSS`
  );
}
