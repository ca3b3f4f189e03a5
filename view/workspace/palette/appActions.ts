// The frame's side of the window's commands: the palette, the help sheet,
// the settings and the appearance.

import type { AppActions, OutsideLink } from '../commands/appCommands';
import { buildSettings } from '../settings/buildSettings';
import { openExternal } from '../settings/externalLinks';
import { openSettings } from '../settings/settingsRoute';
import { windowAppearance } from '../settings/windowAppearance';
import { announce, overlays } from './overlays';
import { windowLayoutStore } from '../inspector/layoutStore';

const LINKS: Readonly<Record<OutsideLink, string | null>> = {
  privacy: buildSettings.privacy,
  terms: buildSettings.terms,
  feedback: buildSettings.feedback,
};

export const windowAppActions: AppActions = {
  togglePalette: () => overlays.toggle('palette'),
  toggleHelp: () => overlays.toggle('help'),
  openSettings: (section) => {
    overlays.close();
    openSettings(section);
  },
  accessiblePalette: () => windowAppearance().getSnapshot().palette === 'accessible',
  setAccessiblePalette: (on) => windowAppearance().setPalette(on ? 'accessible' : 'default'),
  setTheme: (theme) => windowAppearance().setTheme(theme),
  hasLink: (link) => LINKS[link] !== null,
  openLink: (link) => {
    const url = LINKS[link];
    if (url) void openExternal(url);
  },
  announce,
  panelOpen: (panel) => {
    const layout = windowLayoutStore().getSnapshot();
    return panel === 'outline' ? layout.outlineOpen : layout.inspectorOpen;
  },
  setPanelOpen: (panel, open) => windowLayoutStore().setOpen(panel, open),
  showPanelTab: (tab) => windowLayoutStore().showTab(tab),
};
