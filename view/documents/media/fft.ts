// An in-place radix-2 fast Fourier transform of a fixed power-of-two size, with its twiddle
// factors and bit-reversal order computed once per size.

export interface Fft {
  readonly size: number;
  /** Transforms `re` + i·`im` (each `size` long) in place, forward, without scaling. */
  transform(re: Float64Array, im: Float64Array): void;
}

export function createFft(size: number): Fft {
  if (!Number.isInteger(Math.log2(size)) || size < 4) {
    throw new RangeError(`FFT size must be a power of two of at least 4, got ${size}`);
  }
  const bits = Math.log2(size);
  // Pairs (i, j) with j the bit reversal of i and j > i: the swaps that put the input in order.
  const swaps: number[] = [];
  for (let i = 0; i < size; i++) {
    let r = 0;
    for (let b = 0; b < bits; b++) r |= ((i >> b) & 1) << (bits - 1 - b);
    if (r > i) swaps.push(i, r);
  }
  const swapList = Uint32Array.from(swaps);
  // The twiddle factors of the stage whose butterflies span `s` sit at [s, 2s): read in order.
  const cos = new Float64Array(size);
  const sin = new Float64Array(size);
  for (let span = 1; span < size; span <<= 1) {
    for (let k = 0; k < span; k++) {
      cos[span + k] = Math.cos((-Math.PI * k) / span);
      sin[span + k] = Math.sin((-Math.PI * k) / span);
    }
  }
  return {
    size,
    transform(re, im) {
      for (let p = 0; p < swapList.length; p += 2) {
        const i = swapList[p]!;
        const j = swapList[p + 1]!;
        const tr = re[i]!;
        re[i] = re[j]!;
        re[j] = tr;
        const ti = im[i]!;
        im[i] = im[j]!;
        im[j] = ti;
      }
      // The first two stages together: their factors are 1 and −i, no multiplication needed.
      for (let a = 0; a < size; a += 4) {
        const r0 = re[a]! + re[a + 1]!;
        const i0 = im[a]! + im[a + 1]!;
        const r1 = re[a]! - re[a + 1]!;
        const i1 = im[a]! - im[a + 1]!;
        const r2 = re[a + 2]! + re[a + 3]!;
        const i2 = im[a + 2]! + im[a + 3]!;
        const r3 = re[a + 2]! - re[a + 3]!;
        const i3 = im[a + 2]! - im[a + 3]!;
        re[a] = r0 + r2;
        im[a] = i0 + i2;
        re[a + 2] = r0 - r2;
        im[a + 2] = i0 - i2;
        // (r3 + i·i3) × (−i) = i3 − i·r3
        re[a + 1] = r1 + i3;
        im[a + 1] = i1 - r3;
        re[a + 3] = r1 - i3;
        im[a + 3] = i1 + r3;
      }
      for (let span = 4; span < size; span <<= 1) {
        const length = span << 1;
        for (let start = 0; start < size; start += length) {
          for (let k = 0; k < span; k++) {
            const a = start + k;
            const b = a + span;
            const wr = cos[span + k]!;
            const wi = sin[span + k]!;
            const br = re[b]!;
            const bi = im[b]!;
            const xr = br * wr - bi * wi;
            const xi = br * wi + bi * wr;
            const ar = re[a]!;
            const ai = im[a]!;
            re[b] = ar - xr;
            im[b] = ai - xi;
            re[a] = ar + xr;
            im[a] = ai + xi;
          }
        }
      }
    },
  };
}
