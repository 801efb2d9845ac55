import { vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'America/New_York';
});

import { runZoneCases } from './zoneCases';

runZoneCases('America/New_York');
