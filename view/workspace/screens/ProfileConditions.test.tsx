// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { builtInProfile, BUILT_IN_WORD_ID } from '../../text/profiles/builtInProfiles';
import {
  PROFILE_STORE_KEY,
  ProfileStore,
  type ProfileStorage,
} from '../../text/profiles/profileStore';
import { createDefaultWorkspace, type ComparisonWorkspace } from '../model/comparisonWorkspace';
import { createTestController } from '../testing/testController';
import { takesTextProfile } from '../ui/ProfileConditions';
import { TabPanels } from './TabPanels';
import { ProfileStoreProvider } from '../ui/useProfiles';
import { WorkspaceProvider } from '../ui/workspaceContext';

class MemoryStorage implements ProfileStorage {
  readonly values = new Map<string, string>();
  getItem = (key: string) => this.values.get(key) ?? null;
  setItem = (key: string, value: string) => void this.values.set(key, value);
}

const stores: ProfileStore[] = [];

function storeOn(storage: ProfileStorage): ProfileStore {
  const store = new ProfileStore({ storage, events: window });
  stores.push(store);
  return store;
}

afterEach(() => {
  cleanup();
  for (const store of stores.splice(0)) store.dispose();
});

/** The results of two typed texts, with the real profile store on `storage`. */
async function compared(left: string, right: string, storage = new MemoryStorage()) {
  const controller = createTestController({ draw: () => 't1' });
  controller.setUp();
  render(
    <ProfileStoreProvider store={storeOn(storage)}>
      <WorkspaceProvider controller={controller}>
        <TabPanels />
      </WorkspaceProvider>
    </ProfileStoreProvider>,
  );
  act(() => {
    controller.changeInputText('t1', 'left', left);
    controller.changeInputText('t1', 'right', right);
    controller.startComparison('t1');
  });
  await waitFor(() => expect(document.querySelector('.results .kv-diff-view')).not.toBeNull());
  return { controller, storage, workspace: () => controller.workspaceOf('t1')! };
}

const marked = () =>
  [...document.querySelectorAll('.kv-inline--removed')].map((mark) => mark.textContent);
const hashes = () =>
  [...document.querySelectorAll('.kv-profile-evidence code')].map((c) => c.textContent);
const choose = (id: string) =>
  fireEvent.change(screen.getByLabelText('比較プロファイル'), { target: { value: id } });

describe('the profile bar of a text comparison', () => {
  it('applies a profile in the worker, runs it again, and clears back to the plain diff', async () => {
    const { workspace } = await compared(
      'The quick brown fox\nりんご\n',
      'The quick red fox\nりんご\n',
    );
    expect(screen.getByText('プロファイル未適用')).toBeTruthy();
    expect(document.querySelector('.kv-profile-evidence')).toBeNull();
    const plainMarks = marked();

    choose(BUILT_IN_WORD_ID);
    fireEvent.click(screen.getByText('選択した条件を適用'));
    await waitFor(() => expect(screen.getByText('「単語単位」の条件で比較しました')).toBeTruthy());
    expect(workspace()).toMatchObject({ profileRun: 1, appliedProfile: { id: BUILT_IN_WORD_ID } });
    expect(screen.getByText('適用中: 単語単位（版 1）')).toBeTruthy();
    expect(screen.getByText('比較結果の識別情報（変更 1 件）')).toBeTruthy();
    // Word precision marks the whole word the plain diff marked by characters.
    expect(marked()).toEqual(['brown']);
    expect(plainMarks).toEqual(['b', 'own']);
    const first = hashes();
    expect(first).toHaveLength(2);
    for (const hash of first) expect(hash).toMatch(/^[0-9a-f]{64}$/);

    fireEvent.click(screen.getByText('適用中の条件で再比較'));
    expect(workspace().profileRun).toBe(2);
    await waitFor(() => expect(hashes()).toEqual(first));
    await waitFor(() =>
      expect((screen.getByText('選択した条件を適用') as HTMLButtonElement).disabled).toBe(false),
    );

    fireEvent.click(screen.getByText('プロファイルを解除'));
    expect(workspace().appliedProfile).toBeNull();
    await waitFor(() => expect(screen.getByText('プロファイル未適用')).toBeTruthy());
    await waitFor(() => expect(marked()).toEqual(plainMarks));
    expect(document.querySelector('.kv-profile-evidence')).toBeNull();
    expect(screen.queryByText('適用中の条件で再比較')).toBeNull();
  });

  it('offers a profile saved elsewhere in the window as soon as it is announced', async () => {
    const storage = new MemoryStorage();
    await compared('Hello World\n', 'hello world\n', storage);
    const word = builtInProfile(BUILT_IN_WORD_ID)!;
    // Another store of the window, as the settings page would hold one.
    const created = storeOn(storage).create({
      name: '大文字小文字を無視',
      description: null,
      settings: { ...word.settings, ignore: { ...word.settings.ignore, ignoreCase: true } },
    });
    await waitFor(() =>
      expect(screen.getByRole('option', { name: '大文字小文字を無視' })).toBeTruthy(),
    );

    choose(created.id);
    fireEvent.click(screen.getByText('選択した条件を適用'));
    await waitFor(() => expect(screen.getByText('比較結果の識別情報（変更 0 件）')).toBeTruthy());
    expect(document.querySelector('.kv-diff-row--modified')).toBeNull();
  });

  it('says in the bar why a run failed and still lets the profile be cleared', async () => {
    const storage = new MemoryStorage();
    const word = builtInProfile(BUILT_IN_WORD_ID)!;
    // A valid profile that the text comparison does not take.
    const odd = storeOn(storage).create({
      name: '配色違い',
      description: null,
      settings: { ...word.settings, palette: { ...word.settings.palette, added: '#000000' } },
    });
    const { workspace } = await compared('a\n', 'b\n', storage);
    choose(odd.id);
    fireEvent.click(screen.getByText('選択した条件を適用'));
    await waitFor(() =>
      expect(document.querySelector('.kv-profile-message.is-alert')?.textContent).toBe(
        'このテキスト比較で未対応の設定が含まれています: palette',
      ),
    );
    expect(document.querySelector('.worker-failure')).not.toBeNull();
    fireEvent.click(screen.getByText('プロファイルを解除'));
    await waitFor(() => expect(document.querySelector('.kv-diff-row--modified')).not.toBeNull());
    expect(workspace().appliedProfile).toBeNull();
  });

  it('shows why stored profiles cannot be read and keeps offering the built-ins', async () => {
    const storage = new MemoryStorage();
    storage.setItem(PROFILE_STORE_KEY, '{not json');
    await compared('a\n', 'b\n', storage);
    expect(screen.getByRole('alert').textContent).toBe(
      '保存済みプロファイルを読み取れません。元のデータは保持しています。',
    );
    expect(screen.getByRole('option', { name: '単語単位' })).toBeTruthy();
    expect(storage.getItem(PROFILE_STORE_KEY)).toBe('{not json');
  });
});

describe('which pairs take a text profile', () => {
  const pair = (patch: Partial<ComparisonWorkspace>) => ({ ...createDefaultWorkspace(), ...patch });
  const native = { sourceId: 'source-1', filename: 'big.log', size: 1, modifiedMs: null };
  it.each([
    ['two typed texts', pair({ leftFile: { content: 'a', filename: '' } }), true],
    ['two PDF texts', pair({ leftFile: { content: 'a', filename: 'a.pdf' } }), true],
    [
      'two files held by the native engine',
      pair({
        leftFile: { content: '', filename: 'a.log', nativeSource: native },
        rightFile: { content: '', filename: 'b.log', nativeSource: native },
      }),
      false,
    ],
    [
      'a patch against nothing',
      pair({ leftFile: { content: '@@ -1 +1 @@\n-a\n+b\n', filename: 'fix.patch' } }),
      false,
    ],
    ['a folder comparison', pair({ mainTab: 'folder' }), false],
  ])('%s', (_, workspace, expected) => {
    expect(takesTextProfile(workspace)).toBe(expected);
  });
});
