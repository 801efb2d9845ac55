import { vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Europe/Berlin';
});

import { runZoneCases } from './zoneCases';

runZoneCases('Europe/Berlin');
