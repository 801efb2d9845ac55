import { vi } from 'vitest';

vi.hoisted(() => {
  process.env.TZ = 'Asia/Shanghai';
});

import { runZoneCases } from './zoneCases';

runZoneCases('Asia/Shanghai');
