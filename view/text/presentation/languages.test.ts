import { describe, expect, it } from 'vitest';
import { languageForFileName } from './languages';

describe('languageForFileName', () => {
  it.each([
    ['main.ts', 'typescript'],
    ['App.TSX', 'tsx'],
    ['lib.rs', 'rust'],
    ['config.yml', 'yaml'],
    ['run.zsh', 'bash'],
    ['Page.vue', 'markup'],
    ['archive.tar.gz', null],
    ['Makefile', 'make'],
    ['src/CMakeLists.txt', 'cmake'],
    ['widget.h', 'cpp'],
    ['widget.HPP', 'cpp'],
    ['widget.hh', 'cpp'],
    ['widget.hxx', 'cpp'],
    ['widget.cc', 'cpp'],
    ['index.mjs', 'javascript'],
    ['Cargo.toml', 'toml'],
    ['fix.patch', 'diff'],
    ['View.m', 'objective-c'],
    ['notes.txt', null],
    ['weird.constructor', null],
  ])('%s is %s', (name, language) => {
    expect(languageForFileName(name)).toBe(language);
  });
});
