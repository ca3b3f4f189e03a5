export type AiErrorKind = 'auth' | 'network' | 'api' | 'config' | 'unavailable';

export class AiError extends Error {
  constructor(
    readonly kind: AiErrorKind,
    message: string,
  ) {
    super(message);
    this.name = 'AiError';
  }
}

export const NO_BACKEND =
  'AI バックエンドが設定されていません。設定ページから接続先を設定してください。';
