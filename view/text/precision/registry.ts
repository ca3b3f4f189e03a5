import { characterStrategy } from './characterStrategy';
import { smartStrategy } from './smartStrategy';
import type { TextPrecision, TextPrecisionStrategy } from './strategyTypes';
import { wordStrategy } from './wordStrategy';

// Strategies are looked up by precision in a registry. Only registries made
// here are accepted by the engine, so a stray object with a `get` method can
// never stand in for the checked set.

export interface TextPrecisionStrategyRegistry {
  readonly get: (precision: string) => TextPrecisionStrategy | undefined;
}

const made = new WeakSet<TextPrecisionStrategyRegistry>();

export function createTextPrecisionStrategyRegistry(
  strategies: readonly TextPrecisionStrategy[],
): TextPrecisionStrategyRegistry {
  const byId = new Map<TextPrecision, TextPrecisionStrategy>();
  for (const strategy of strategies) {
    if (typeof strategy.compare !== 'function') {
      throw new TypeError(`text precision strategy ${strategy.id} has no compare function`);
    }
    if (byId.has(strategy.id)) {
      throw new Error(`text precision strategy ${strategy.id} is registered twice`);
    }
    byId.set(strategy.id, Object.freeze({ ...strategy }));
  }
  const registry: TextPrecisionStrategyRegistry = Object.freeze({
    get: (precision: string) => byId.get(precision as TextPrecision),
  });
  made.add(registry);
  return registry;
}

export function isTextPrecisionStrategyRegistry(
  value: unknown,
): value is TextPrecisionStrategyRegistry {
  return (
    typeof value === 'object' && value !== null && made.has(value as TextPrecisionStrategyRegistry)
  );
}

export const defaultTextPrecisionRegistry = createTextPrecisionStrategyRegistry([
  smartStrategy,
  wordStrategy,
  characterStrategy,
]);
