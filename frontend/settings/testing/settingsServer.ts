// The hooks every settings test against the in-process development server shares.
import { act } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { api } from '../../data/apiClient';
import { startTestServer, type TestServer } from '../../data/testing/server';
import { useI18nStore } from '../../i18n';

/**
 * One server for the enclosing file or describe block, reset before each test, with English texts
 * and a wide window; the session is dropped after each test. `started` receives the server.
 */
export function withSettingsServer(started: (server: TestServer) => void): void {
  let server: TestServer | undefined;
  beforeAll(async () => {
    server = await startTestServer();
    started(server);
  });
  afterAll(() => server?.close());
  beforeEach(async () => {
    await server!.control('reset');
    act(() => useI18nStore.getState().setLanguage('en-US'));
    api.setBaseUrl(server!.url);
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1280 });
  });
  afterEach(() => {
    act(() => api.setTokens(null));
  });
}
