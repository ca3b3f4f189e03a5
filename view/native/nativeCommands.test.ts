import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { nativeCommandResults } from './nativeCommands';

// The engine's command files and the host's (launches, keyring, AI requests, updates).
const SOURCES = [join(__dirname, '../../src/native_engine'), join(__dirname, '../../src/lib')];

describe('native command table', () => {
  it('names exactly the commands the engine registers', () => {
    const registered = SOURCES.flatMap((dir) =>
      readdirSync(dir)
        .filter((f) => f.endsWith('.cpp'))
        .flatMap((f) =>
          [
            ...readFileSync(join(dir, f), 'utf8').matchAll(
              /command<\s*[\w:]+\s*>\(\s*"((?:native|git|launch)_[a-z_]+)"/g,
            ),
          ].map((m) => m[1]),
        ),
    );
    expect(registered.length).toBeGreaterThan(0);
    expect(Object.keys(nativeCommandResults).sort()).toEqual(registered.sort());
  });
});
