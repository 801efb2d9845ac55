// The view hook over the page's shared version check.

import { useCallback, useEffect, useRef, useState } from 'react';
import { sharedVersionCheck, type VersionCheckResult } from './versionCheck';

export interface VersionCheck {
  result: VersionCheckResult | null;
  checking: boolean;
  refresh(): Promise<VersionCheckResult>;
}

/** Asks once when mounted (when enabled); `refresh` forces a new check in the same mode. */
export function useVersionCheck(enabled = true, serverOnly = false): VersionCheck {
  const [result, setResult] = useState<VersionCheckResult | null>(null);
  const [checking, setChecking] = useState(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    if (enabled) {
      void sharedVersionCheck(serverOnly).then((next) => {
        if (mounted.current) setResult(next);
      });
    }
    return () => {
      mounted.current = false;
    };
  }, [enabled, serverOnly]);

  const refresh = useCallback(async () => {
    setChecking(true);
    try {
      const next = await sharedVersionCheck(serverOnly, true);
      if (mounted.current) setResult(next);
      return next;
    } finally {
      if (mounted.current) setChecking(false);
    }
  }, [serverOnly]);

  return { result, checking, refresh };
}
