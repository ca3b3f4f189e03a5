import { z } from 'zod';
import { defineRecord, type RuleContext } from './issues';

export const HASH_ALGORITHMS = ['sha256', 'sha512', 'blake3'] as const;
export type HashAlgorithm = (typeof HASH_ALGORITHMS)[number];

export const HASH_HEX_LENGTHS: Readonly<Record<HashAlgorithm, number>> = {
  sha256: 64,
  sha512: 128,
  blake3: 64,
};

export const contentHashStructure = z.strictObject({
  algorithm: z.enum(HASH_ALGORITHMS),
  value: z.string(),
});
export type ContentHash = z.infer<typeof contentHashStructure>;

export function checkContentHash(hash: ContentHash, context: RuleContext): void {
  if (!/^[0-9a-f]*$/.test(hash.value)) {
    context.issue(['value'], 'ハッシュ値は小文字16進数で指定します');
  }
  if (hash.value.length !== HASH_HEX_LENGTHS[hash.algorithm]) {
    context.issue(['value'], `${hash.algorithm} のハッシュ長が正しくありません`);
  }
}

export const contentHashRecord = defineRecord(
  'ContentHash',
  contentHashStructure,
  checkContentHash,
);
export const contentHashSchema = contentHashRecord.schema;
export const parseContentHash = contentHashRecord.parse;
