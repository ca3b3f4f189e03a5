// A repository folder whose name is not UTF-8, through the real bridge: its
// path travels in the lossless wire form ("base64:" and its bytes) to the
// engine and back, and the log and a diff from the empty tree are read from
// it, checked against what git itself says.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { runProgramForFile } from './webdriver';

const app = runProgramForFile();

const EMPTY_TREE = '4b825dc642cb6eb9a060e54bf8d69288fbee4904';

describe('a repository whose folder name is not UTF-8', () => {
  it('opens, lists its commits and diffs from the empty tree', async () => {
    // "repo-" and the byte B1, made by the shell: the name cannot be a string.
    const script = `set -e
name=$(printf 'repo-\\261')
git init -q -b main "$name"; cd "$name"
printf 'one\\n' > a.txt; git add a.txt
GIT_AUTHOR_NAME=a GIT_AUTHOR_EMAIL=a@example.invalid GIT_COMMITTER_NAME=a \\
  GIT_COMMITTER_EMAIL=a@example.invalid git commit -qm first
git diff --no-ext-diff --no-textconv --no-color --ignore-submodules=dirty --submodule=short \\
  ${EMPTY_TREE} HEAD
`;
    const expected = execFileSync('sh', ['-c', script], { cwd: app.home, encoding: 'utf8' });
    const raw = Buffer.concat([Buffer.from(`${app.home}/repo-`), Buffer.from([0xb1])]);
    const wire = `base64:${raw.toString('base64')}`;

    const opened = await app.session.invoke('git_open_repository', { path: wire });
    expect(opened.error).toBeUndefined();
    expect(opened.ok).toMatchObject({
      path: wire,
      displayPath: `${app.home}/repo-\\xB1`,
      branch: 'main',
    });
    const log = await app.session.invoke('git_log', { path: wire });
    expect((log.ok as { subject: string }[]).map((e) => e.subject)).toEqual(['first']);
    const diff = await app.session.invoke('git_diff', {
      path: wire,
      target: { kind: 'range', from: EMPTY_TREE, to: 'HEAD' },
    });
    expect(diff.ok).toBe(expected);
    expect(expected).toContain('new file mode');
  });
});
