// Turning the files a command line named into what the intake and the
// folder reader take: the same size rules, the same readers, as if the user
// had picked them.

import type { LoadedFile } from '../intake/inputActions';
import { decodeTextBytes, modifiedAtText, readInputFile } from '../intake/fileReading';
import { comparisonKindOf } from '../model/fileKinds';
import { sizeDecision } from '../intake/sizePolicy';
import type { LaunchFile } from './launchRequest';

export type ReadBytes = (index: number) => Promise<Uint8Array<ArrayBuffer>>;

export class LaunchReadError extends Error {
  readonly title: string;
  constructor(title: string, description: string) {
    super(description);
    this.name = 'LaunchReadError';
    this.title = title;
  }
}

export interface LaunchFileDeps {
  readonly readBytes: ReadBytes;
  readonly confirm: (message: string) => Promise<boolean>;
  readonly signal: AbortSignal;
}

/** A label replaces the shown name only when it keeps the file's kind, which routes the pair. */
export function shownName(file: LaunchFile): string {
  const label = file.name.trim();
  if (label === '' || label === file.fileName) return file.fileName;
  return comparisonKindOf(label) === comparisonKindOf(file.fileName) ? label : file.fileName;
}

async function fileOf(file: LaunchFile, deps: LaunchFileDeps): Promise<File> {
  if (file.index === undefined) throw new Error('launch file without an index');
  const bytes = await deps.readBytes(file.index);
  return new File([bytes], file.fileName, { lastModified: file.modifiedMs ?? Date.now() });
}

async function checkSize(file: LaunchFile, deps: LaunchFileDeps): Promise<boolean> {
  const decision = sizeDecision(file.fileName, file.size);
  if (decision.kind === 'refuse') throw new LaunchReadError(decision.title, decision.description);
  if (decision.kind === 'confirm') return deps.confirm(decision.message);
  return true;
}

/** One side of a file pair; null when the user declined a large file. */
export async function loadLaunchFile(
  file: LaunchFile,
  deps: LaunchFileDeps,
): Promise<LoadedFile | null> {
  const name = shownName(file);
  if (file.source === 'empty') return { content: '', filename: name };
  if (file.source === 'native') {
    if (!file.nativeSource) throw new Error('native launch file without its source');
    return {
      content: '',
      filename: name,
      nativeSource: file.nativeSource,
      sourceMetadata: {
        name: file.fileName,
        sizeBytes: file.size,
        modifiedAt: file.modifiedMs === null ? null : modifiedAtText(file.modifiedMs),
        picker: 'native',
      },
    };
  }
  if (!(await checkSize(file, deps))) return null;
  const loaded = await readInputFile(await fileOf(file, deps), deps.signal);
  return { ...loaded, filename: name, ...savedFileOf(file, loaded) };
}

/** A text read from its file can be saved back to it; other kinds are shown, not edited. */
function savedFileOf(file: LaunchFile, loaded: LoadedFile): Pick<LoadedFile, 'savedFile'> {
  if (!file.fileId || loaded.encoding === undefined) return {};
  return { savedFile: { fileId: file.fileId, savedText: loaded.content } };
}

/** A merge input is always text. */
export async function loadLaunchText(
  file: LaunchFile,
  deps: LaunchFileDeps,
): Promise<LoadedFile | null> {
  const name = shownName(file);
  if (file.source !== 'page') return { content: '', filename: name };
  if (!(await checkSize(file, deps))) return null;
  const picked = await fileOf(file, deps);
  const { text, encoding } = decodeTextBytes(new Uint8Array(await picked.arrayBuffer()));
  return { content: text, filename: name, encoding, sourceFile: picked };
}

/** Base64 from the bridge into bytes, without building a string per byte. */
export function bytesOfBase64(data: string): Uint8Array<ArrayBuffer> {
  const binary = atob(data);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) out[i] = binary.charCodeAt(i);
  return out;
}
