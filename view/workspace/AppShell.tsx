import { Library } from 'lucide-react';
import { useEffect, useState } from 'react';
import { invokeCommand, isNativeHost, listen, listenNativeEvent } from '../native/bridge';
import { onWindowMayClose } from '../native/beforeWindowClose';
import { FILE_CHANGED_EVENT } from '../native/chosenFileSchemas';
import { hostFileCommands, hostWatchCommands } from './edit/hostFiles';
import { watchLinkedFiles } from './edit/fileWatching';
import { ChoiceDialog } from './ui/ChoiceDialog';
import { windowStorage } from './autosave/sessionAutosave';
import { indexedDbOpenTabs } from './autosave/openTabsStore';
import { indexedDbDurabilityCheck } from './autosave/storageCheck';
import { windowWorkspaceStorage } from './autosave/workspaceDatabase';
import { useStorageNotices } from './ui/useStorageNotices';
import { useCommandKeyboard } from './commands/useCommandKeyboard';
import { createConfirmations } from './confirmations';
import { startLaunches } from './launch/launchController';
import { dismissNoticesOnEscape, screenNotices } from './notices';
import { BackControl } from './ui/BackControl';
import { NoticeBar } from './ui/NoticeBar';
import { ConfirmDialog } from './ui/ConfirmDialog';
import { LibraryDrawer } from './ui/LibraryDrawer';
import { TabBar, panelElementId } from './ui/TabBar';
import { TabPanels } from './screens/TabPanels';
import { useProtectedStores } from './ui/useProtectedStores';
import { useResultsAnnouncements } from './ui/useResultsAnnouncements';
import { WorkspaceProvider } from './ui/workspaceContext';
import { createWorkspaceController, type WorkspaceController } from './workspaceController';
import { NetworkMonitor } from './updates/NetworkMonitor';
import { windowAppActions } from './palette/appActions';
import { PaletteButton, PaletteOverlays } from './palette/PaletteFrame';
import { HeaderTools } from './settings/HeaderTools';
import { SettingsPage } from './settingsPage/SettingsPage';
import { useSettingsRoute } from './settings/settingsRoute';
import { useSettingsShell } from './settings/useSettingsShell';
import { useUpdateCheck } from './updates/useUpdateCheck';
import { focusWhenDrawn } from './ui/deferredFocus';
import './settings/theme.css';
import './shell.css';
import './workspace.css';

function createWindowWorkspace() {
  const confirmations = createConfirmations();
  const controller = createWorkspaceController({
    storage: windowStorage(),
    memoryStorage: windowWorkspaceStorage(),
    checkDurable: indexedDbDurabilityCheck(),
    openTabs: indexedDbOpenTabs(),
    notices: screenNotices,
    confirm: (message) => confirmations.ask(message),
    revokeUrl: (url) => URL.revokeObjectURL(url),
    releaseNativeSource: async (sourceId) => {
      // Outside the program there is no native source to release.
      if (isNativeHost()) await invokeCommand('native_release_source', { sourceId });
    },
    files: isNativeHost() ? hostFileCommands : null,
    reopenNativeSource: isNativeHost()
      ? (restoreToken) => invokeCommand('native_reopen_source', { restoreToken })
      : undefined,
  });
  return { controller, confirmations };
}

function useFocusRequests(controller: WorkspaceController) {
  useEffect(
    () =>
      controller.onFocusRequest((request) => {
        if (request.kind === 'back') return;
        focusWhenDrawn(() => {
          const panel = document.getElementById(panelElementId(request.tabId));
          return request.kind === 'first-text-area'
            ? panel?.querySelector('textarea')
            : request.kind === 'slot'
              ? panel?.querySelector<HTMLElement>(
                  `.input-slot[data-side="${request.side}"] textarea`,
                )
              : panel;
        });
      }),
    [controller],
  );
}

/** The window's frame: the header with the product name, the back control and the tabs. */
export function AppShell() {
  const [{ controller, confirmations }] = useState(createWindowWorkspace);

  useEffect(() => {
    controller.setUp();
    // The tabs of the last run come back first; a share link in the address then opens beside them.
    void controller.memory.start({
      href: window.location.href,
      replace: (url) => window.history.replaceState(window.history.state, '', url),
    });
    return () => controller.tearDown();
  }, [controller]);
  // What the command line named, handed over by the program.
  useEffect(
    () =>
      isNativeHost() ? startLaunches(controller, { invoke: invokeCommand, listen }) : undefined,
    [controller],
  );
  // Files a tab can save back to: watched while shown, and the window asks
  // before it closes over edits not saved.
  useEffect(() => {
    if (!isNativeHost()) return undefined;
    const stopWatching = watchLinkedFiles(controller.tabs, hostWatchCommands);
    const stopListening = listenNativeEvent(FILE_CHANGED_EVENT, ({ fileId }) => {
      void controller.edits.fileChanged(fileId);
    });
    const stopAsking = onWindowMayClose(() => controller.edits.mayCloseWindow());
    return () => {
      stopWatching();
      stopListening();
      stopAsking();
    };
  }, [controller]);
  useFocusRequests(controller);
  useProtectedStores(controller.protectedData);
  useStorageNotices();
  useEffect(() => dismissNoticesOnEscape(window), []);
  useSettingsShell(controller.protectedData);
  const settings = useSettingsRoute();
  useUpdateCheck();
  useCommandKeyboard(controller, windowAppActions);
  useResultsAnnouncements(controller);

  return (
    <WorkspaceProvider controller={controller}>
      <div className="app-shell">
        <header className="app-header" role="banner">
          <div className="app-brand">
            <img src="/brand/logo.svg" alt="" width={22} height={22} />
            <span className="app-name">kelvorin</span>
          </div>
          <BackControl />
          <TabBar />
          <HeaderTools>
            <button
              type="button"
              className="ghost-button library-button"
              title="ライブラリ"
              onClick={() => controller.memory.openDrawer()}
            >
              <Library size={15} aria-hidden /> ライブラリ
            </button>
            <PaletteButton />
            <NetworkMonitor />
          </HeaderTools>
        </header>
        {settings.open && <SettingsPage section={settings.section} visit={settings.visit} />}
        <main
          className="app-workspace"
          id="workspace"
          aria-label="比較ワークスペース"
          style={settings.open ? { display: 'none' } : undefined}
        >
          <TabPanels />
        </main>
        <NoticeBar />
      </div>
      <LibraryDrawer />
      <ConfirmDialog confirmations={confirmations} />
      <ChoiceDialog choices={controller.choices} />
      <PaletteOverlays controller={controller} />
    </WorkspaceProvider>
  );
}
