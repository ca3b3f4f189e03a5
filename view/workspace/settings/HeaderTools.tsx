// The right end of the header: the tools that stand beside the tabs.

import { Settings } from 'lucide-react';
import type { ReactNode } from 'react';
import { openSettings, useSettingsRoute } from './settingsRoute';

export function HeaderTools({ children }: { children?: ReactNode }) {
  const route = useSettingsRoute();
  return (
    <div className="header-tools">
      {children}
      <button
        type="button"
        className="icon-button header-settings"
        aria-label="設定"
        title="設定"
        aria-pressed={route.open}
        onClick={() => openSettings()}
      >
        <Settings size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
