import { vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'UTC';
});

import { runZoneCases } from './zoneCases';

runZoneCases('UTC');
