import type { ReactNode } from 'react';
import type { SettingsSection } from '../settings/settingsRoute';

export function settingsSectionId(section: SettingsSection): string {
  return `settings-${section}`;
}

export function Section(props: {
  readonly id: SettingsSection;
  readonly title: string;
  readonly description?: string;
  readonly children: ReactNode;
}) {
  return (
    <section
      className="settings-section"
      id={settingsSectionId(props.id)}
      aria-labelledby={`${settingsSectionId(props.id)}-title`}
    >
      <h2 id={`${settingsSectionId(props.id)}-title`}>{props.title}</h2>
      {props.description && <p className="settings-hint">{props.description}</p>}
      {props.children}
    </section>
  );
}
