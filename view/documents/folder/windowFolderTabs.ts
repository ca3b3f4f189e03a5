// The window's folder store over the native bridge; it is the key the window keeps it under.

import { invokeCommand, listenNativeEvent } from '../../native/bridge';
import { FOLDER_STATUS_EVENT } from '../../native/folderSchemas';
import { NativeFolderTabs, type FolderEngine } from './nativeFolderTabs';

export const bridgeFolderEngine: FolderEngine = {
  invoke: invokeCommand,
  listen: (_event, listener) => listenNativeEvent(FOLDER_STATUS_EVENT, listener),
};

export const createNativeFolderTabs = () => new NativeFolderTabs(bridgeFolderEngine);
