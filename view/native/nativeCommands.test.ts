import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { nativeCommandResults } from './nativeCommands';

const ENGINE = join(__dirname, '../../src/native_engine');

describe('native command table', () => {
  it('names exactly the commands the engine registers', () => {
    const registered = readdirSync(ENGINE)
      .filter((f) => f.endsWith('_commands.cpp'))
      .flatMap((f) =>
        [...readFileSync(join(ENGINE, f), 'utf8').matchAll(/table\.add\(\{\s*"([a-z_]+)"/g)].map(
          (m) => m[1],
        ),
      );
    expect(registered.length).toBeGreaterThan(0);
    expect(Object.keys(nativeCommandResults).sort()).toEqual(registered.sort());
  });
});
