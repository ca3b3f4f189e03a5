import { PlainDataCopyError } from './precisionErrors';

// A request is copied as plain data before a run, so that nothing the caller
// still holds (getters, class instances, shared or cyclic structures) can
// change what the engine sees, and so that a huge record is refused early.

export interface PlainDataLimits {
  readonly nodes: number;
  readonly depth: number;
  readonly textCodeUnits: number;
}

export const PLAIN_DATA_LIMITS: PlainDataLimits = {
  nodes: 5000000,
  depth: 100,
  textCodeUnits: 16777216,
};

export type PlainData =
  null | boolean | number | string | PlainData[] | { [key: string]: PlainData };

interface CopyState {
  nodes: number;
  text: number;
  readonly seen: WeakSet<object>;
}

export function copyPlainData(
  value: unknown,
  label: string,
  limits: PlainDataLimits = PLAIN_DATA_LIMITS,
): PlainData {
  const state: CopyState = { nodes: 0, text: 0, seen: new WeakSet() };
  const fail = (reason: string): never => {
    throw new PlainDataCopyError(`${label} ${reason}`);
  };
  const copy = (item: unknown, depth: number): PlainData => {
    state.nodes++;
    if (state.nodes > limits.nodes) fail('exceeds the plain-data node limit');
    if (depth > limits.depth) fail('exceeds the plain-data depth limit');
    if (item === null || typeof item === 'boolean') return item;
    if (typeof item === 'number') {
      if (!Number.isFinite(item)) fail('contains a number that is not finite');
      return item;
    }
    if (typeof item === 'string') {
      state.text += item.length;
      if (state.text > limits.textCodeUnits) fail('exceeds the plain-data text limit');
      return item;
    }
    if (typeof item !== 'object') return fail(`contains a value of type ${typeof item}`);
    if (state.seen.has(item)) fail('contains a cyclic or shared reference');
    state.seen.add(item);
    if (Object.getOwnPropertySymbols(item).length > 0) fail('contains a symbol key');
    if (Array.isArray(item)) {
      const out: PlainData[] = [];
      const keys = Object.keys(item);
      if (keys.length !== item.length) fail('contains a sparse or extended array');
      for (let i = 0; i < item.length; i++) {
        const descriptor = Object.getOwnPropertyDescriptor(item, i);
        if (descriptor === undefined || !('value' in descriptor)) fail('contains an accessor');
        out.push(copy((descriptor as PropertyDescriptor).value, depth + 1));
      }
      return out;
    }
    const prototype = Object.getPrototypeOf(item) as unknown;
    if (prototype !== Object.prototype && prototype !== null) fail('contains a non-plain object');
    const out: { [key: string]: PlainData } = {};
    for (const key of Object.getOwnPropertyNames(item)) {
      const descriptor = Object.getOwnPropertyDescriptor(item, key) as PropertyDescriptor;
      if (!('value' in descriptor)) fail('contains an accessor');
      if (!descriptor.enumerable) fail('contains a hidden property');
      Object.defineProperty(out, key, {
        value: copy(descriptor.value, depth + 1),
        enumerable: true,
        writable: true,
        configurable: true,
      });
    }
    return out;
  };
  return copy(value, 0);
}
