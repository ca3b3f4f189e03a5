// The view options in effect, kept as one object while their values stay the
// same: owners usually pass a fresh object on every render.

import { useMemo } from 'react';
import { resolveViewOptions, type DiffViewOptions } from './viewOptions';

export function useViewOptions(options: Partial<DiffViewOptions> | undefined): DiffViewOptions {
  const resolved = resolveViewOptions(options);
  const key = JSON.stringify(resolved);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => resolved, [key]);
}
