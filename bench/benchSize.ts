// KELVORIN_BENCH_SMOKE=1 runs every benchmark once at a tiny size (scripts/bench.sh
// --smoke, part of `make test`), so that a broken benchmark fails the test run;
// its figures then say nothing.
export const SMOKE = process.env.KELVORIN_BENCH_SMOKE === '1';

/** A count of a measuring run, or a hundredth of it (at least `least`) in the smoke run. */
export const sized = (full: number, least = 1): number =>
  SMOKE ? Math.max(least, Math.round(full / 100)) : full;

/** Repetitions of a measuring run, or one in the smoke run. */
export const rounds = (full: number): number => (SMOKE ? 1 : full);

/**
 * Says why a benchmark cannot run here. A measuring run goes on with the
 * next benchmark; in the smoke run a benchmark that cannot run fails it.
 */
export function skipped(message: string): void {
  console.log(message);
  if (SMOKE) process.exitCode = 1;
}
