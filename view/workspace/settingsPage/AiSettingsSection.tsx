// Settings page sections "AI要約" and "通信".

import { useRef, useState } from 'react';
import { notify } from '../ai/aiNotices';
import { isConfigured, type AiBackend } from '../ai/aiConfig';
import { checkOllamaConnection, isAbort } from '../ai/aiBackends';
import { useAiConfig, windowAiConfig, windowAiDependencies } from '../ai/aiWindow';
import { RadioChoice } from './RadioChoice';
import { Section as SettingsSectionBlock } from './SettingsSection';

function Badge({ ready }: { ready: boolean }) {
  return (
    <span className={`settings-badge${ready ? ' is-ready' : ''}`}>
      {ready ? '設定済' : '未設定'}
    </span>
  );
}

function AnthropicBox() {
  const config = useAiConfig();
  const [key, setKey] = useState('');
  const [error, setError] = useState<string | null>(null);
  const store = windowAiConfig();
  const save = async () => {
    setError(null);
    try {
      await store.saveKey(key);
      setKey('');
      notify.success('API キーを保存しました');
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    }
  };
  const remove = async () => {
    setError(null);
    try {
      await store.deleteKey();
      notify.success('API キーを削除しました');
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    }
  };
  return (
    <div className="settings-box" aria-label="Anthropic">
      {config.keySaved ? (
        <div className="settings-actions">
          <span>API キー: 保存済</span>
          <button type="button" className="ghost-button" onClick={() => void remove()}>
            キー削除
          </button>
        </div>
      ) : (
        <form
          onSubmit={(e) => {
            e.preventDefault();
            void save();
          }}
        >
          <label className="settings-field">
            <span>Anthropic API キー</span>
            <input
              type="password"
              autoComplete="off"
              spellCheck={false}
              value={key}
              onChange={(e) => setKey(e.target.value)}
            />
          </label>
          <button type="submit" className="primary-button" disabled={key.trim() === ''}>
            保存
          </button>
          <p className="settings-hint">
            API キーは Anthropic
            Console（console.anthropic.com）で発行できます。キーはこの端末のキーリング（デスクトップの秘密情報ストア）に保存され、ブラウザの保存領域やファイルには書き込みません。
          </p>
        </form>
      )}
      {error && (
        <p className="settings-alert" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

function OllamaBox() {
  const config = useAiConfig();
  const store = windowAiConfig();
  const [endpoint, setEndpoint] = useState(config.ollamaEndpoint);
  const [model, setModel] = useState(config.ollamaModel);
  const [models, setModels] = useState<string[] | null>(null);
  const [message, setMessage] = useState<{ text: string; failed: boolean } | null>(null);
  const [checking, setChecking] = useState(false);
  const check = useRef<AbortController | null>(null);

  const save = (nextEndpoint = endpoint, nextModel = model) => {
    const refused = store.saveOllama(nextEndpoint, nextModel);
    if (refused) setMessage({ text: refused, failed: true });
    else if (message?.failed) setMessage(null);
  };

  const runCheck = async () => {
    check.current?.abort();
    const controller = new AbortController();
    check.current = controller;
    setChecking(true);
    setMessage(null);
    try {
      const names = await checkOllamaConnection(endpoint, windowAiDependencies, controller.signal);
      if (controller.signal.aborted) return;
      setModels(names);
      setMessage({ text: `${names.length} 個のモデルを検出`, failed: false });
      const first = names[0];
      if (first !== undefined && !names.includes(model)) {
        setModel(first);
        save(endpoint, first);
      }
    } catch (e) {
      if (isAbort(e) || controller.signal.aborted) return;
      setMessage({
        text: e instanceof Error && e.message ? e.message : '接続に失敗しました',
        failed: true,
      });
    } finally {
      if (check.current === controller) {
        check.current = null;
        setChecking(false);
      }
    }
  };

  return (
    <div className="settings-box" aria-label="Ollama">
      <label className="settings-field">
        <span>Ollama エンドポイント</span>
        <input
          type="url"
          value={endpoint}
          spellCheck={false}
          onChange={(e) => {
            setEndpoint(e.target.value);
            check.current?.abort();
            check.current = null;
            setChecking(false);
            setModels(null);
          }}
          onBlur={() => save()}
        />
      </label>
      <label className="settings-field">
        <span>モデル</span>
        {models && models.length > 0 ? (
          <select
            value={model}
            onChange={(e) => {
              setModel(e.target.value);
              save(endpoint, e.target.value);
            }}
          >
            {models.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
        ) : (
          <input
            value={model}
            spellCheck={false}
            onChange={(e) => setModel(e.target.value)}
            onBlur={() => save()}
          />
        )}
      </label>
      <p className="settings-hint">接続先とモデルの変更は自動で保存されます。</p>
      <button
        type="button"
        className="ghost-button"
        disabled={checking}
        onClick={() => void runCheck()}
      >
        {checking ? '接続確認中…' : '接続確認'}
      </button>
      {models === null && !message && (
        <p className="settings-hint">
          接続確認の前に、この端末で `ollama serve` を起動しておいてください。
        </p>
      )}
      {message && (
        <p
          className={message.failed ? 'settings-alert' : 'settings-ok'}
          role={message.failed ? 'alert' : 'status'}
        >
          {message.text}
        </p>
      )}
    </div>
  );
}

export function AiSettingsSection() {
  const config = useAiConfig();
  const shown: AiBackend = config.backend ?? 'anthropic';
  return (
    <SettingsSectionBlock
      id="ai"
      title="AI要約"
      description="接続先を選んで設定します。要約は比較画面から実行できます。"
    >
      <RadioChoice
        legend="接続先"
        name="ai-backend"
        value={shown}
        choices={[
          {
            value: 'anthropic',
            label: 'Anthropic',
            hint: '自分のAPIキーで利用。要約の生成時に差分をAnthropicへ送信します。',
            badge: <Badge ready={isConfigured(config, 'anthropic')} />,
          },
          {
            value: 'ollama',
            label: 'Ollama',
            hint: '端末内のモデルで要約。差分を外部へ送信しません。',
            badge: <Badge ready={isConfigured(config, 'ollama')} />,
          },
        ]}
        onChange={(v) => windowAiConfig().setBackend(v)}
      />
      {shown === 'anthropic' ? <AnthropicBox /> : <OllamaBox />}
    </SettingsSectionBlock>
  );
}

export function NetworkSettingsSection() {
  const config = useAiConfig();
  return (
    <SettingsSectionBlock
      id="network"
      title="通信"
      description="比較そのものは端末内で行います。端末の外へ送信するのは、AI 要約で Anthropic を選んだときだけです。実際の通信は画面上部の通信モニターで確認できます。"
    >
      <RadioChoice
        legend="外部へ送信する前の確認"
        name="cloud-confirm"
        value={config.cloudConfirm}
        choices={[
          {
            value: 'first-time',
            label: '最初の 1 回だけ確認する',
            hint: '一度許可すると、以降は確認せずに送信します。',
          },
          {
            value: 'always',
            label: '毎回確認する',
            hint: '要約を作るたびに、送信する内容と宛先を確認します。',
          },
        ]}
        onChange={(v) => windowAiConfig().setCloudConfirm(v)}
      />
    </SettingsSectionBlock>
  );
}
