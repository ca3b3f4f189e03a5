import { describe, expect, it } from 'vitest';
import { TabJobOwner } from '../../contract/tabJobOwner';
import { createChannelWorker, until } from '../../contract/testing/channelWorker';
import { compareImages, LOAD_FAILED_MESSAGE } from './imageCompare';
import { imageDiffEngineParts, MALFORMED_RESULT, readImageComparison } from './imageDiffEngine';
import { imageDiffJob, workerImageCodecs } from './imageDiffJob';
import { encodePng, nativeDeflate } from './pngCodec';

async function pngUrl(width: number, height: number, paint: (i: number) => number[]) {
  const data = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) data.set(paint(i), i * 4);
  const png = await encodePng({ width, height, data }, nativeDeflate);
  return `data:image/png;base64,${Buffer.from(png).toString('base64')}`;
}

const engine = {
  ...imageDiffEngineParts,
  createWorker: () => createChannelWorker(imageDiffJob).worker,
};

describe('the image-diff engine', () => {
  it('gives in the worker what the comparison gives in place, and drops a superseded pair', async () => {
    const grey = await pngUrl(20, 10, () => [90, 90, 90, 255]);
    const spotted = await pngUrl(20, 10, (i) =>
      i % 7 === 0 ? [250, 20, 20, 255] : [90, 90, 90, 255],
    );
    const other = await pngUrl(20, 10, (i) => (i < 3 ? [0, 0, 0, 0] : [90, 90, 90, 255]));
    const owner = new TabJobOwner(engine);

    owner.run('tab', { leftUrl: grey, rightUrl: spotted });
    owner.run('tab', { leftUrl: grey, rightUrl: other });
    await until(() => owner.entryOf('tab')?.status.kind === 'done', 2000);

    const expected = await compareImages(grey, other, workerImageCodecs);
    expect(owner.resultOf('tab')).toEqual(expected);
    expect(expected.mismatchedPixels).toBe(3);
  });

  it('shows the comparison own message when an image cannot be read', async () => {
    const grey = await pngUrl(2, 2, () => [90, 90, 90, 255]);
    const owner = new TabJobOwner(engine);
    owner.run('tab', { leftUrl: 'data:image/png;base64,AAAA', rightUrl: grey });
    await until(() => owner.entryOf('tab')?.status.kind === 'failed', 2000);
    const status = owner.entryOf('tab')!.status;
    expect(status.kind === 'failed' && status.error.message).toBe(LOAD_FAILED_MESSAGE);
  });

  it('refuses a result whose counts do not add up', () => {
    const good = {
      diffDataUrl: 'data:image/png;base64,AA',
      mismatchedPixels: 1,
      totalPixels: 4,
      percentDifference: 25,
      width: 2,
      height: 2,
      sizesMatch: true,
      leftSize: { width: 2, height: 2 },
      rightSize: { width: 2, height: 2 },
    };
    expect(readImageComparison(good)).toBe(good);
    for (const bad of [
      { ...good, totalPixels: 5 },
      { ...good, mismatchedPixels: 5 },
      { ...good, leftSize: null },
      null,
    ]) {
      expect(() => readImageComparison(bad)).toThrow(MALFORMED_RESULT);
    }
  });
});
