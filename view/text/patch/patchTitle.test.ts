import { describe, expect, it } from 'vitest';
import { patchTitle } from './patchTitle';

describe('the title of a pasted patch', () => {
  it.each([
    [
      'a plain unified diff with timestamps',
      '--- a.c\t2027-01-03 00:05:42.000000000 +0900\n+++ a.c\t2027-01-03 00:06:10.000000000 +0900\n@@ -1 +1 @@\n-x\n+y\n',
      'a.c',
    ],
    [
      'a git patch of two files, CRLF',
      'diff --git a/src/x.ts b/src/x.ts\r\n--- a/src/x.ts\r\n+++ b/src/x.ts\r\n@@ -1 +1 @@\r\n-a\r\n+b\r\ndiff --git a/y.md b/y.md\r\n--- a/y.md\r\n+++ b/y.md\r\n@@ -1 +1 @@\r\n-a\r\n+b\r\n',
      'x.ts, y.md',
    ],
    [
      'a deleted file by its old name',
      '--- a/gone.c\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n',
      'gone.c',
    ],
    [
      'many files',
      ['a', 'b', 'c', 'd'].map((n) => `--- a/${n}.c\n+++ b/${n}.c\n@@ -1 +1 @@\n-x\n+y\n`).join(''),
      'a.c ほか 3 ファイル',
    ],
    ['no file header', '@@ -1 +1 @@\n-x\n+y\n', null],
  ])('%s', (_, text, title) => {
    expect(patchTitle(text)).toBe(title);
  });
});
