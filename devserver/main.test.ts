// @vitest-environment node
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';

let child: ChildProcess | undefined;
let dataDir: string | undefined;
afterEach(() => {
  child?.kill('SIGTERM');
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

function run(args: string[]): { output: () => string; ready: Promise<string> } {
  child = spawn(process.execPath, ['node_modules/tsx/dist/cli.mjs', 'devserver/main.ts', ...args], { cwd: join(import.meta.dirname, '..') });
  let text = '';
  const ready = new Promise<string>((resolve, reject) => {
    child?.stdout?.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      const match = /^Tovimar development planner server listening on (http:\/\/127\.0\.0\.1:\d+)$/m.exec(text);
      if (match) resolve(match[1] as string);
    });
    child?.on('exit', (code) => reject(new Error(`exited with ${code}: ${text}`)));
  });
  return { output: () => text, ready };
}

it('prints its address when ready, the text-message codes, and request lines without secrets', async () => {
  dataDir = mkdtempSync(join(tmpdir(), 'tovimar-devserver-cli-'));
  const server = run(['--data', dataDir, '--port', '0', '--test-control']);
  const url = await server.ready;
  const post = (path: string, json: unknown) => fetch(url + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(json) });

  await post('/api/v1/auth/setup', { username: 'admin', password: 'secret-password-1' });
  await post('/__test__/config', { auth_mode: 'sms' });
  expect((await post('/api/v1/auth/sms/send', { phone: '+8613800138000', captcha_verify_param: '' })).status).toBe(200);
  const { code } = (await (await fetch(`${url}/__test__/sms-code?phone=%2B8613800138000`)).json()) as { code: string };

  await expect.poll(() => server.output()).toContain(`Text-message code for +8613800138000: ${code}`);
  expect(server.output()).toMatch(/^POST \/api\/v1\/auth\/setup 200 \d+ ms$/m);
  expect(server.output()).not.toContain('secret-password-1');
}, 30_000);

it('refuses to start without a data folder', async () => {
  const server = run([]);
  await expect(server.ready).rejects.toThrow(/exited with 2/);
}, 30_000);
