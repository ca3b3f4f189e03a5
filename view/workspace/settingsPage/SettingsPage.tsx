// The settings page: appearance, the AI and network settings, the comparison
// profiles and the program itself. Reached by the header's gear and by links
// that name a section.

import { useEffect, useRef } from 'react';
import { buildSettings } from '../settings/buildSettings';
import { openExternal } from '../settings/externalLinks';
import { ProfileManager } from './ProfileManager';
import { RadioChoice } from './RadioChoice';
import { closeSettings, type SettingsSection } from '../settings/settingsRoute';
import { StorageSection } from './StorageSection';
import { Section, settingsSectionId } from './SettingsSection';
import { AiSettingsSection, NetworkSettingsSection } from './AiSettingsSection';
import { DENSITY_CHOICES, PALETTE_CHOICES, THEME_CHOICES } from './settingsTexts';
import { useAppearance, windowAppearance } from '../settings/windowAppearance';
import { useDetectMovesDefault, windowComparisonDefaults } from '../settings/comparisonDefaults';
import './settings.css';

function AboutLink({ url, label }: { url: string | null; label: string }) {
  if (url === null) return null;
  return (
    <li>
      <button type="button" className="link-button" onClick={() => void openExternal(url)}>
        {label}
      </button>
    </li>
  );
}

export interface SettingsPageProps {
  readonly section: SettingsSection | null;
  readonly visit: number;
}

export function SettingsPage(props: SettingsPageProps) {
  const appearance = useAppearance();
  const store = windowAppearance();
  const detectMoves = useDetectMovesDefault();
  const heading = useRef<HTMLHeadingElement>(null);

  useEffect(() => {
    if (props.section === null) {
      heading.current?.focus();
      return;
    }
    const target = document.getElementById(settingsSectionId(props.section));
    target?.scrollIntoView({ block: 'start' });
    target?.querySelector<HTMLElement>('h2')?.setAttribute('tabindex', '-1');
    target?.querySelector<HTMLElement>('h2')?.focus();
  }, [props.section, props.visit]);

  return (
    <main className="settings-page" aria-label="設定">
      <div className="settings-inner">
        <button type="button" className="link-button settings-back" onClick={closeSettings}>
          <span aria-hidden="true">←</span> 比較に戻る
        </button>
        <h1 ref={heading} tabIndex={-1} className="settings-title">
          設定
        </h1>
        <Section id="appearance" title="外観" description="この端末のブラウザにだけ保存されます。">
          <RadioChoice
            legend="テーマ"
            name="theme"
            value={appearance.theme}
            choices={THEME_CHOICES}
            onChange={(v) => store.setTheme(v)}
          />
          <RadioChoice
            legend="表示密度"
            name="density"
            value={appearance.density}
            choices={DENSITY_CHOICES}
            onChange={(v) => store.setDensity(v)}
          />
          <RadioChoice
            legend="差分の配色"
            name="palette"
            value={appearance.palette}
            choices={PALETTE_CHOICES}
            onChange={(v) => store.setPalette(v)}
          />
        </Section>
        <Section
          id="comparison"
          title="比較"
          description="新しい比較の既定です。比較ごとに結果の上部で切り替えられます。"
        >
          <label className="settings-check">
            <input
              type="checkbox"
              checked={detectMoves}
              onChange={(event) => windowComparisonDefaults().setDetectMoves(event.target.checked)}
            />
            移動したブロックを検出
          </label>
          <p className="settings-hint">
            削除した行のまとまりが別の場所に追加されているとき、削除と追加ではなく移動として示します。
          </p>
        </Section>
        <AiSettingsSection />
        <NetworkSettingsSection />
        <Section
          id="profiles"
          title="比較プロファイル"
          description="無視ルールと比較条件をまとめたプロファイルを管理します。"
        >
          <ProfileManager />
        </Section>
        <StorageSection />
        <Section id="about" title="kelvorin について">
          <p className="settings-hint">
            kelvorin {buildSettings.version} ・ 比較はすべてこの端末の中で行います。
          </p>
          <ul className="settings-links">
            <AboutLink url={buildSettings.privacy} label="プライバシーポリシー" />
            <AboutLink url={buildSettings.terms} label="利用規約" />
            <AboutLink url={buildSettings.feedback} label="フィードバックを送る" />
          </ul>
        </Section>
      </div>
    </main>
  );
}
