import 'fake-indexeddb/auto';
import { MotionGlobalConfig } from 'framer-motion';

// happy-dom rejects cancelled animations' promises unhandled; tests do not need motion.
MotionGlobalConfig.skipAnimations = true;

import { afterEach } from 'vitest';

// Unmount rendered trees between tests in DOM environments.
if (typeof document !== 'undefined') {
  const { cleanup } = await import('@testing-library/react');
  afterEach(() => cleanup());
}
