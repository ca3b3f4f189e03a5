import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installNativeEvents } from './native/bridge';
import { AppShell } from './workspace/AppShell';
import { openWindowWorkspaceStorage } from './workspace/autosave/workspaceDatabase';
import { ErrorBoundary } from './workspace/settingsPage/ErrorPage';
import './workspace/base.css';

installNativeEvents();

const root = document.getElementById('root');
if (!root) throw new Error('missing #root element');
// The stores read their keys from the workspace database, which is read whole first.
await openWindowWorkspaceStorage();
createRoot(root).render(
  <StrictMode>
    <ErrorBoundary>
      <AppShell />
    </ErrorBoundary>
  </StrictMode>,
);
