import { describe, expect, it } from 'vitest';
import { BUILT_IN_WORD_ID, builtInProfile } from '../../text/profiles/builtInProfiles';
import { createDefaultWorkspace, type ComparisonWorkspace } from './comparisonWorkspace';
import {
  activateTab,
  activeTab,
  addTab,
  closeTab,
  createSessionTabs,
  isPristineWorkspace,
  openWorkspace,
  updateTab,
  validateSessionTabs,
  type SessionTabsState,
} from './sessionTabs';
import { SessionTabsModelError } from './sessionTabsError';
import { createSessionTabsOwner } from './sessionTabsOwner';
import { createTabIdSource, freshTabId } from './tabIds';
import { tabLabel } from './tabLabels';

function counterDraw() {
  let n = 0;
  return () => `t${++n}`;
}

function typed(left: string, right: string): ComparisonWorkspace {
  return {
    ...createDefaultWorkspace(),
    leftFile: { content: left, filename: 'a.txt' },
    rightFile: { content: right, filename: 'b.txt' },
  };
}

function withTabs(count: number): SessionTabsState {
  let state = createSessionTabs('t1');
  for (let i = 2; i <= count; i += 1) state = addTab(state, `t${i}`);
  return state;
}

function errorOf(run: () => unknown): SessionTabsModelError {
  try {
    run();
  } catch (e) {
    if (e instanceof SessionTabsModelError) return e;
    throw e;
  }
  throw new Error('expected a SessionTabsModelError');
}

describe('the tabs model', () => {
  it('replaces the only tab, when closed, by a pristine tab with a higher number', () => {
    const draw = counterDraw();
    let state = createSessionTabs(draw(), typed('x', 'y'));
    state = addTab(state, draw());
    state = closeTab(state, 't2', draw);
    expect(tabLabel(state, 't1')).toBe('a.txt ↔ b.txt');
    state = closeTab(state, 't1', draw);
    expect(state.tabs).toHaveLength(1);
    const only = activeTab(state);
    expect(only.id).toBe('t3');
    expect(isPristineWorkspace(only.workspace)).toBe(true);
    expect(tabLabel(state, only.id)).toBe('新しい比較 3');
  });

  it('activates the right neighbour of a closed active tab, or the left one when it was last', () => {
    const draw = counterDraw();
    let state = activateTab(withTabs(3), 't2');
    expect(closeTab(state, 't2', draw).activeTabId).toBe('t3');
    state = activateTab(withTabs(3), 't3');
    expect(closeTab(state, 't3', draw).activeTabId).toBe('t2');
    state = activateTab(withTabs(3), 't1');
    expect(closeTab(state, 't3', draw).activeTabId).toBe('t1');
    expect(closeTab(state, 'nope', draw)).toBe(state);
  });

  it('refuses a ninth tab and a reused id', () => {
    const full = withTabs(8);
    expect(errorOf(() => addTab(full, 't9'))).toMatchObject({
      code: 'max-tabs',
      message: '比較タブは最大 8 件までです',
    });
    const closed = closeTab(withTabs(2), 't2', counterDraw());
    expect(errorOf(() => addTab(closed, 't2'))).toMatchObject({
      code: 'duplicate-id',
      message: '比較タブIDは再利用できません: t2',
    });
  });

  it.each([
    [
      { tabs: [], activeTabId: 'a', usedTabIds: [] },
      'invalid-state',
      '比較タブ数は1〜8件である必要があります',
    ],
    [
      { tabs: [{ id: '  ' }], activeTabId: '  ', usedTabIds: ['  '] },
      'invalid-id',
      '比較タブIDは1〜512文字の空白以外の文字列である必要があります',
    ],
    [
      { tabs: [{ id: 'x'.repeat(513) }], activeTabId: 'a', usedTabIds: [] },
      'invalid-id',
      '比較タブIDは1〜512文字の空白以外の文字列である必要があります',
    ],
    [
      { tabs: [{ id: 'a' }, { id: 'a' }], activeTabId: 'a', usedTabIds: ['a'] },
      'invalid-state',
      '比較タブIDが重複しています',
    ],
    [
      { tabs: [{ id: 'a' }], activeTabId: 'b', usedTabIds: ['a'] },
      'invalid-state',
      'activeTabIdに対応する比較タブがありません',
    ],
    [
      { tabs: [{ id: 'a' }], activeTabId: 'a', usedTabIds: ['a', 'a'] },
      'invalid-state',
      '使用済み比較タブIDが重複しています',
    ],
    [
      { tabs: [{ id: 'a' }], activeTabId: 'a', usedTabIds: ['b'] },
      'invalid-state',
      '開いている比較タブIDが使用済みIDに記録されていません',
    ],
  ])('rejects a broken state %#', (raw, code, message) => {
    const tabs = raw.tabs.map((t) => ({ id: t.id, workspace: createDefaultWorkspace() }));
    expect(errorOf(() => validateSessionTabs({ ...raw, tabs }))).toMatchObject({ code, message });
  });

  it('says there is no active tab when none matches', () => {
    const broken = { ...withTabs(1), activeTabId: 'gone' };
    expect(errorOf(() => activeTab(broken))).toMatchObject({
      code: 'invalid-state',
      message: 'アクティブな比較タブがありません',
    });
  });

  it('opens a workspace in a pristine preferred tab, else in a new tab, else not at all', () => {
    const draw = counterDraw();
    let state = createSessionTabs(draw());
    let result = openWorkspace(state, typed('a', 'b'), 't1', draw);
    expect(result.outcome).toBe('replaced');
    expect(result.state.tabs).toHaveLength(1);
    state = result.state;
    result = openWorkspace(state, typed('c', 'd'), 't1', draw);
    expect(result.outcome).toBe('added');
    expect(result.state.activeTabId).toBe('t2');
    let full = result.state;
    for (let i = 0; i < 6; i += 1) full = openWorkspace(full, typed('e', 'f'), null, draw).state;
    expect(full.tabs).toHaveLength(8);
    const refused = openWorkspace(full, typed('g', 'h'), 't1', draw);
    expect(refused).toEqual({ state: full, outcome: 'full' });
  });

  it('still replaces a pristine first tab when eight tabs are open', () => {
    const state = activateTab(withTabs(8), 't5');
    const result = openWorkspace(state, typed('a', 'b'), 't1', counterDraw());
    expect(result.outcome).toBe('replaced');
    expect(result.state.activeTabId).toBe('t1');
  });

  it.each<[string, (w: ComparisonWorkspace) => ComparisonWorkspace]>([
    ['a mode other than diff', (w) => ({ ...w, mainTab: 'merge' })],
    ['an opened folder view', (w) => ({ ...w, folderEverOpened: true })],
    ['a comparison from a folder', (w) => ({ ...w, cameFromFolder: true })],
    ['a base file name', (w) => ({ ...w, baseFile: { content: '', filename: 'base.txt' } })],
    ['left content', (w) => ({ ...w, leftFile: { content: 'x', filename: '' } })],
    [
      'a native source',
      (w) => ({
        ...w,
        rightFile: {
          content: '',
          filename: '',
          nativeSource: { sourceId: 's', filename: 'x', size: 1, modifiedMs: null },
        },
      }),
    ],
  ])('does not count a workspace with %s as pristine', (_name, change) => {
    expect(isPristineWorkspace(change(createDefaultWorkspace()))).toBe(false);
  });

  it('copies a workspace entering a tab so that no two tabs share mutable parts', () => {
    const workspace: ComparisonWorkspace = {
      ...typed('a', 'b'),
      appliedProfile: builtInProfile(BUILT_IN_WORD_ID),
      leftFile: {
        content: 'a',
        filename: 'a.txt',
        sourceMetadata: { name: 'a.txt', sizeBytes: 1, modifiedAt: null, picker: 'web' },
      },
    };
    let state = createSessionTabs('t1', workspace);
    state = addTab(state, 't2', workspace);
    const [one, two] = state.tabs;
    expect(one!.workspace.leftFile).not.toBe(two!.workspace.leftFile);
    expect(one!.workspace.leftFile.sourceMetadata).not.toBe(workspace.leftFile.sourceMetadata);
    expect(one!.workspace.appliedProfile!.settings).not.toBe(
      two!.workspace.appliedProfile!.settings,
    );
    expect(one!.workspace.pdfSources).not.toBe(two!.workspace.pdfSources);
  });

  it('copies only the parts an update replaced', () => {
    const state = createSessionTabs('t1', typed('a', 'b'));
    const before = state.tabs[0]!.workspace;
    const next = updateTab(state, 't1', (w) => ({
      ...w,
      rightFile: { content: 'c', filename: '' },
    }));
    const after = next.tabs[0]!.workspace;
    expect(after.leftFile).toBe(before.leftFile);
    expect(after.rightFile.content).toBe('c');
    expect(updateTab(next, 't1', (w) => w)).toBe(next);
  });
});

describe('tab ids', () => {
  it('draws again on a collision and gives up after 32 draws', () => {
    const seq = ['a', 'a', 'b'];
    expect(freshTabId(['a'], () => seq.shift()!)).toBe('b');
    let draws = 0;
    expect(() =>
      freshTabId(['same'], () => {
        draws += 1;
        return 'same';
      }),
    ).toThrow('一意な比較タブIDを生成できませんでした');
    expect(draws).toBe(32);
  });

  it('uses a UUID when the platform has one, else the time and a counter in base 36', () => {
    expect(createTabIdSource({ randomUUID: () => 'u-1' })()).toBe('comparison-u-1');
    const draw = createTabIdSource({ now: () => 36 * 36 });
    expect(draw()).toBe('comparison-100-1');
    expect(draw()).toBe('comparison-100-2');
  });
});

describe('the window owner', () => {
  it('disables adding at eight tabs instead of failing', () => {
    const owner = createSessionTabsOwner(undefined, counterDraw());
    for (let i = 0; i < 7; i += 1) expect(owner.addTab()).toBeDefined();
    expect(owner.canAddTab()).toBe(false);
    expect(owner.addTab()).toBeUndefined();
    expect(owner.getState().tabs).toHaveLength(8);
  });

  it('reports unknown ids as false and tells when the active comparison changes', () => {
    const owner = createSessionTabsOwner(undefined, counterDraw());
    const changes: string[] = [];
    owner.onActiveComparisonChange((why) => changes.push(why));
    expect(owner.updateTab('nope', (w) => w)).toBe(false);
    expect(owner.setFieldForTab('t1', 'ignoreWhitespace', true)).toBe(true);
    owner.addTab();
    owner.activateTab('t1');
    owner.activateTab('t1');
    owner.closeTab('t2');
    owner.closeTab('t1');
    owner.openWorkspace(typed('a', 'b'), owner.getState().activeTabId);
    expect(changes).toEqual(['added', 'activated', 'closed', 'opened']);
  });

  it('applies the field rules: toggles drop the profile, a new input returns to editing', () => {
    const owner = createSessionTabsOwner(
      {
        ...createDefaultWorkspace(),
        appliedProfile: builtInProfile(BUILT_IN_WORD_ID),
        inputStage: 'results',
      },
      counterDraw(),
    );
    owner.setFieldForTab('t1', 'structuredDiff', (v) => !v);
    expect(owner.getState().tabs[0]!.workspace.appliedProfile).toBeNull();
    owner.setFieldForTab('t1', 'leftFile', { content: 'x', filename: '' });
    expect(owner.getState().tabs[0]!.workspace.inputStage).toBe('editing');
  });
});
