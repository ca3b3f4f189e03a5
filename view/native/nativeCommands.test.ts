import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import type { z } from 'zod';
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

  it('declares every argument of every engine command with its kind, as the engine does', () => {
    const engine = engineTable();
    expect(Object.keys(engine).length).toBeGreaterThan(10);
    const page = pageArguments();
    // Every difference at once: the page's rows of the engine's commands, beside the engine's.
    expect(Object.fromEntries(Object.keys(engine).map((name) => [name, page[name]]))).toEqual(
      engine,
    );
  });

  it('reads each engine command’s result as the kind the engine declares for it', () => {
    const engine = engineResultKinds();
    expect(Object.keys(engine).length).toBeGreaterThan(10);
    const schemas = nativeCommandResults as Record<string, z.ZodType>;
    const page = Object.fromEntries(
      Object.keys(engine).map((name) => [name, schemas[name] ? resultKindOf(schemas[name]) : null]),
    );
    expect(page).toEqual(engine);
  });
});

/**
 * The kind of a result schema in the engine's words: its top-level type, with
 * "|null" when it may be null and "integer" for a number.
 */
function resultKindOf(schema: z.ZodType): string {
  const def = (schema as unknown as { def: { type: string } & Record<string, unknown> }).def;
  switch (def.type) {
    case 'nullable':
      return `${resultKindOf(def.innerType as z.ZodType)}|null`;
    case 'union':
      return [...new Set((def.options as z.ZodType[]).map(resultKindOf))].sort().join('|');
    case 'pipe':
      return resultKindOf(def.in as z.ZodType);
    case 'lazy':
      return resultKindOf((def.getter as () => z.ZodType)());
    case 'number':
      return 'integer';
    default:
      return def.type;
  }
}

function engineResultKinds(): Record<string, string> {
  const kinds: Record<string, string> = {};
  const text = readFileSync(join(__dirname, 'engineCommands.txt'), 'utf8');
  for (const line of text.split('\n')) {
    const command = /^(\w+) (?:quick|process|job-wait) (\S+)$/u.exec(line);
    if (command) kinds[command[1]!] = command[2]!;
  }
  return kinds;
}

type Arguments = Record<string, string>;

/** An enum's choices in one order: the type checker keeps a union's members in an order of its own. */
const sortedChoices = (kind: string) =>
  kind.replace(
    /^enum\((.*)\)$/u,
    (_, choices: string) => `enum(${choices.split('|').sort().join('|')})`,
  );

/**
 * The engine's table as engine_tests writes it: "name class result", then
 * "  key kind required|optional".
 */
function engineTable(): Record<string, Arguments> {
  const table: Record<string, Arguments> = {};
  let current: Arguments | null = null;
  const text = readFileSync(join(__dirname, 'engineCommands.txt'), 'utf8');
  for (const line of text.split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const argument = /^ {2}(\w+) (\S+) (required|optional)$/u.exec(line);
    if (argument && current) {
      current[argument[1]!] = `${sortedChoices(argument[2]!)} ${argument[3]}`;
      continue;
    }
    const command = /^(\w+) (quick|process|job-wait) \S+$/u.exec(line);
    if (!command) throw new Error(`engineCommands.txt: not a line of the table: ${line}`);
    current = table[command[1]!] = {};
  }
  return table;
}

/** The page's `NativeCommandArgs`, read with the type checker: the same words for each argument. */
function pageArguments(): Record<string, Arguments> {
  const file = join(__dirname, 'nativeCommands.ts');
  const program = ts.createProgram([file], {
    strict: true,
    noEmit: true,
    skipLibCheck: true,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
  });
  const checker = program.getTypeChecker();
  const declaration = program
    .getSourceFile(file)!
    .statements.find(
      (s): s is ts.InterfaceDeclaration =>
        ts.isInterfaceDeclaration(s) && s.name.text === 'NativeCommandArgs',
    )!;
  const kindOf = (type: ts.Type): string => {
    const parts = (type.isUnion() ? type.types : [type]).filter(
      (t) => !(t.flags & (ts.TypeFlags.Null | ts.TypeFlags.Undefined)),
    );
    if (parts.every((t) => t.isStringLiteral())) {
      return sortedChoices(
        `enum(${parts.map((t) => (t as ts.StringLiteralType).value).join('|')})`,
      );
    }
    if (parts.every((t) => t.flags & ts.TypeFlags.BooleanLiteral)) return 'boolean';
    if (parts.every((t) => t.flags & ts.TypeFlags.Object)) return 'object';
    if (parts.length !== 1) return checker.typeToString(type);
    const only = parts[0]!;
    if (only.flags & ts.TypeFlags.String) return 'string';
    if (only.flags & ts.TypeFlags.Number) return 'integer';
    return checker.typeToString(only);
  };
  const commands: Record<string, Arguments> = {};
  const all = checker.getTypeAtLocation(declaration.name);
  for (const command of checker.getPropertiesOfType(all)) {
    const args = checker.getTypeOfSymbolAtLocation(command, declaration);
    commands[command.name] = Object.fromEntries(
      checker.getPropertiesOfType(args).map((arg) => {
        const optional = (arg.flags & ts.SymbolFlags.Optional) !== 0;
        const kind = kindOf(checker.getTypeOfSymbolAtLocation(arg, declaration));
        return [arg.name, `${kind} ${optional ? 'optional' : 'required'}`];
      }),
    );
  }
  return commands;
}
