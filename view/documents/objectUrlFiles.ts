// The file behind each object URL the intake made, for views handed only the URL. The web engine
// reads a file through its object URL several times slower than from the file itself (a long
// recording took seconds more), so a view that reads the whole file asks here first.

const files = new Map<string, Blob>();

export function rememberObjectUrl(url: string, file: Blob): void {
  files.set(url, file);
}

export function forgetObjectUrl(url: string): void {
  files.delete(url);
}

/** The file of an object URL made by the intake and not yet revoked. */
export function fileOfObjectUrl(url: string): Blob | undefined {
  return files.get(url);
}

/** The file an object URL stands for: the one remembered, else read through the URL. */
export async function blobOfUrl(url: string): Promise<Blob> {
  return files.get(url) ?? (await (await fetch(url)).blob());
}
