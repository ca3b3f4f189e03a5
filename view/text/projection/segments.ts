import { TextProjectionLimitError } from './projectionErrors';

// Each projection step rewrites its input into a new text and keeps the
// stretches it replaced as segments (source start, source end, target start,
// target end). Only stretches whose length changed, or that the step forces
// (rule, pattern and Unicode replacements), are kept; everything between
// segments maps by a constant shift. Mapping a projected range back walks the
// steps from the last to the first, so a range never starts or ends inside
// text that a step removed or rewrote.

export const MAX_TEXT_CODE_UNITS = 8388608;
export const MAX_SEGMENTS_PER_STEP = 2000000;

/** Offset maps of one step that changed its text. */
export class StepMap {
  /** Flat quadruples, ordered by source and by target. */
  constructor(private readonly segments: Int32Array) {}

  get segmentCount(): number {
    return this.segments.length >> 2;
  }

  /** Index of the last segment whose target start lies before `t`, or −1. */
  private lastBefore(t: number): number {
    const s = this.segments;
    let lo = 0;
    let hi = (s.length >> 2) - 1;
    let found = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if ((s[mid * 4 + 2] as number) < t) {
        found = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return found;
  }

  private shifted(t: number, index: number): number {
    if (index < 0) return t;
    const s = this.segments;
    return t + (s[index * 4 + 1] as number) - (s[index * 4 + 3] as number);
  }

  mapStart(t: number): number {
    const s = this.segments;
    const index = this.lastBefore(t);
    if (index >= 0 && t < (s[index * 4 + 3] as number)) return s[index * 4] as number;
    let source = this.shifted(t, index);
    // A start on removed text moves past it.
    for (let next = index + 1; next < s.length >> 2; next++) {
      const targetStart = s[next * 4 + 2] as number;
      if (targetStart !== t || (s[next * 4 + 3] as number) !== targetStart) break;
      source = s[next * 4 + 1] as number;
    }
    return source;
  }

  mapEnd(t: number): number {
    const s = this.segments;
    const index = this.lastBefore(t);
    if (index >= 0 && t < (s[index * 4 + 3] as number)) return s[index * 4 + 1] as number;
    const next = index + 1;
    // An end stops before whatever the next segment replaced or removed.
    if (next < s.length >> 2 && (s[next * 4 + 2] as number) === t) return s[next * 4] as number;
    return this.shifted(t, index);
  }
}

export interface StepOutput {
  readonly text: string;
  /** Null when the step kept every offset in place. */
  readonly map: StepMap | null;
  /** Stretches replaced by different text. */
  readonly replacements: number;
}

/** Builds one step's output from ordered, non-overlapping replacements. */
export class StepBuilder {
  private readonly pieces: string[] = [];
  private segments = new Int32Array(64);
  private count = 0;
  private copied = 0;
  private targetLength = 0;
  private changes = 0;

  constructor(private readonly source: string) {}

  /** Replaces source[start, end) with `replacement`; calls come in source order. */
  replace(start: number, end: number, replacement: string, forced: boolean): void {
    if (start > this.copied) this.append(this.source.slice(this.copied, start));
    const original = end - start;
    if (replacement !== this.source.slice(start, end)) this.changes++;
    const targetStart = this.targetLength;
    if (replacement.length > 0) this.append(replacement);
    this.copied = end;
    if (!forced && replacement.length === original) return;
    this.addSegment(start, end, targetStart, targetStart + replacement.length);
  }

  finish(): StepOutput {
    if (this.changes === 0) return { text: this.source, map: null, replacements: 0 };
    if (this.copied < this.source.length) this.append(this.source.slice(this.copied));
    const text = this.pieces.join('');
    const map = this.count === 0 ? null : new StepMap(this.segments.slice(0, this.count * 4));
    return { text, map, replacements: this.changes };
  }

  private append(piece: string): void {
    this.targetLength += piece.length;
    if (this.targetLength > MAX_TEXT_CODE_UNITS) {
      throw new TextProjectionLimitError(
        'projectedCodeUnits',
        this.targetLength,
        MAX_TEXT_CODE_UNITS,
      );
    }
    this.pieces.push(piece);
  }

  private addSegment(
    sourceStart: number,
    sourceEnd: number,
    targetStart: number,
    targetEnd: number,
  ) {
    const s = this.segments;
    const last = (this.count - 1) * 4;
    // A deletion right after another deletion at the same target merges with it.
    if (
      this.count > 0 &&
      targetStart === targetEnd &&
      s[last + 2] === targetStart &&
      s[last + 3] === targetStart &&
      s[last + 1] === sourceStart
    ) {
      s[last + 1] = sourceEnd;
      return;
    }
    if (this.count >= MAX_SEGMENTS_PER_STEP) {
      throw new TextProjectionLimitError('segments', this.count + 1, MAX_SEGMENTS_PER_STEP);
    }
    if ((this.count + 1) * 4 > s.length) {
      const grown = new Int32Array(s.length * 2);
      grown.set(s);
      this.segments = grown;
    }
    const at = this.count * 4;
    this.segments[at] = sourceStart;
    this.segments[at + 1] = sourceEnd;
    this.segments[at + 2] = targetStart;
    this.segments[at + 3] = targetEnd;
    this.count++;
  }
}

/** The maps of every step that changed the text, applied last to first. */
export class ProjectionMap {
  constructor(private readonly steps: readonly StepMap[]) {}

  mapStart(offset: number): number {
    let t = offset;
    for (let i = this.steps.length - 1; i >= 0; i--) t = (this.steps[i] as StepMap).mapStart(t);
    return t;
  }

  mapEnd(offset: number): number {
    let t = offset;
    for (let i = this.steps.length - 1; i >= 0; i--) t = (this.steps[i] as StepMap).mapEnd(t);
    return t;
  }
}
