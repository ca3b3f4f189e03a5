// The processes of a program run under test, found by its data home: for
// crashing it outright and for reading what its web process holds.
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { PROGRAM } from './webdriver';

function parentOf(pid: number): number | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return null;
  }
}

/** The program started for this run's data home, and every process below it. */
export function programProcesses(home: string): number[] {
  const pids = readdirSync('/proc')
    .filter((d) => /^\d+$/u.test(d))
    .map(Number);
  const program = pids.find((pid) => {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) !== PROGRAM) return false;
      return readFileSync(`/proc/${pid}/environ`, 'utf8')
        .split('\0')
        .includes(`XDG_DATA_HOME=${home}/data`);
    } catch {
      return false;
    }
  });
  if (program === undefined) throw new Error('the program is not running');
  const family = new Set([program]);
  for (let grew = true; grew;) {
    grew = false;
    for (const pid of pids) {
      const parent = parentOf(pid);
      if (!family.has(pid) && parent !== null && family.has(parent)) {
        family.add(pid);
        grew = true;
      }
    }
  }
  // The engine's processes first, so that the storage process commits nothing after the window.
  return [...family].reverse();
}

/** Whether `pid` has ended (an ended process its parent has not yet collected holds nothing). */
function ended(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

/**
 * The processes still running on the data home `home` apart from the
 * WebKitWebDriver that started the program (it carries the home too).
 */
function leftOn(home: string): number[] {
  return readdirSync('/proc')
    .filter((d) => /^\d+$/u.test(d) && Number(d) !== process.pid)
    .map(Number)
    .filter((pid) => {
      try {
        if (readlinkSync(`/proc/${pid}/exe`).endsWith('/WebKitWebDriver')) return false;
        return readFileSync(`/proc/${pid}/environ`, 'utf8')
          .split('\0')
          .includes(`XDG_DATA_HOME=${home}/data`);
      } catch {
        return false; // ended meanwhile
      }
    })
    .filter((pid) => !ended(pid));
}

/**
 * A crash of the whole program: SIGKILL to the window's process and the
 * engine's, resolved once every process of the program has ended. A signal
 * only asks: until a process has gone it still holds its files, and a window
 * opened at once would meet the open-tabs database still in the dying
 * program's hands, which no restart after a real crash does. An engine
 * process started just as the family was listed is not in the list; it is
 * found by the data home it runs on and ended too.
 */
export async function killProgram(home: string): Promise<void> {
  const until = Date.now() + 30000;
  for (let left = programProcesses(home); left.length > 0; left = leftOn(home)) {
    for (const pid of left) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // gone already
      }
    }
    if (Date.now() > until) throw new Error(`processes ${left.join(', ')} did not end`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

/** The web engine's page process of the program run for `home`. */
export function webProcessOf(home: string): number {
  const pid = programProcesses(home).find((p) => {
    try {
      return readFileSync(`/proc/${p}/comm`, 'utf8').startsWith('WebKitWebProces');
    } catch {
      return false;
    }
  });
  if (pid === undefined) throw new Error('the program has no web process');
  return pid;
}

/** A field of /proc/PID/status in bytes, such as VmHWM (the peak resident size) or VmRSS. */
export function memoryOf(pid: number, field: 'VmHWM' | 'VmRSS'): number {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = new RegExp(`^${field}:\\s+(\\d+) kB`, 'mu').exec(status)?.[1];
  if (kb === undefined) throw new Error(`no ${field} for ${pid}`);
  return Number(kb) * 1024;
}
