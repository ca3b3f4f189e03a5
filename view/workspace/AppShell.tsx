import type { ReactNode } from 'react';
import './shell.css';

/** The window's frame: the header with the product name, and the workspace below it. */
export function AppShell({ children }: { children?: ReactNode }) {
  return (
    <div className="app-shell">
      <header className="app-header" role="banner">
        <div className="app-brand">
          <img src="/brand/logo.svg" alt="" width={22} height={22} />
          <span className="app-name">kelvorin</span>
        </div>
      </header>
      <main className="app-workspace" id="workspace" aria-label="比較ワークスペース">
        {children}
      </main>
    </div>
  );
}
