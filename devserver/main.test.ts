// @vitest-environment node
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { spawnServerProcess, type ServerProcess } from './testing';

const spawned: ServerProcess[] = [];
const dirs: string[] = [];
afterEach(async () => {
  for (const p of spawned.splice(0)) await p.stop('SIGKILL');
  for (const dir of dirs.splice(0)) rmSync(dir, { recursive: true, force: true });
});

function run(args: string[]): ServerProcess {
  const server = spawnServerProcess(args);
  spawned.push(server);
  return server;
}

function newDataDir(): string {
  const dir = mkdtempSync(join(tmpdir(), 'tovimar-devserver-cli-'));
  dirs.push(dir);
  return dir;
}

it('prints its address when ready, the text-message codes, and request lines without secrets', async () => {
  const server = run(['--data', newDataDir(), '--port', '0', '--test-control', '--sign-in', 'sms']);
  const url = await server.ready;
  const post = (path: string, json: unknown) => fetch(url + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(json) });

  await post('/api/v1/auth/setup', { username: 'admin', password: 'secret-password-1' });
  expect((await post('/api/v1/auth/sms/send', { phone: '+8613800138000', captcha_verify_param: '' })).status).toBe(200);
  const { code } = (await (await fetch(`${url}/__test__/sms-code?phone=%2B8613800138000`)).json()) as { code: string };

  await expect.poll(() => server.output()).toContain(`Text-message code for +8613800138000: ${code}`);
  expect(server.output()).toMatch(/^POST \/api\/v1\/auth\/setup 200 \d+ ms$/m);
  expect(server.output()).not.toContain('secret-password-1');
}, 30_000);

it.each([
  ['without a data folder', []],
  ['with an unknown sign-in mode', ['--sign-in', 'email']],
  ['with an unknown sign-up mode', ['--sign-up', 'invite-only']],
])('refuses to start %s', async (_name, args) => {
  const server = run(args.length ? ['--data', newDataDir(), ...args] : []);
  await expect(server.ready).rejects.toThrow(/exited with 2/);
}, 30_000);

it.each([
  [['--sign-in', 'sms'], { auth_mode: 'sms', signup_mode: 'open', allow_signup: true }],
  [['--sign-up', 'invite'], { auth_mode: 'password', signup_mode: 'invite', allow_signup: true }],
  [['--sign-in', 'sms', '--sign-up', 'closed'], { auth_mode: 'sms', signup_mode: 'closed', allow_signup: false }],
])('starts with %j and keeps those modes when started again without them', async (args, config) => {
  const dataDir = newDataDir();
  const configOf = async (server: ServerProcess) => (await fetch(`${await server.ready}/api/v1/auth/config`)).json();
  const first = run(['--data', dataDir, '--port', '0', ...args]);
  expect(await configOf(first)).toMatchObject(config);
  await first.stop();
  expect(await configOf(run(['--data', dataDir, '--port', '0']))).toMatchObject(config);
}, 30_000);

it('refuses a second server on a data folder in use, naming the folder, while the first keeps serving; a killed one leaves no lock', async () => {
  const dataDir = newDataDir();
  const first = run(['--data', dataDir, '--port', '0', '--test-control']);
  const url = await first.ready;

  const second = run(['--data', `${dataDir}/.`, '--port', '0']);
  expect(await second.exited).toBe(1);
  expect(second.output()).toContain(`the data folder ${dataDir} is in use by another development planner server (process ${first.child.pid})`);
  expect(second.output()).not.toContain('listening');

  const made = await fetch(`${url}/__test__/users`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"username":"kept"}' });
  expect(made.status).toBe(201);

  expect(await first.stop('SIGKILL')).toBe('SIGKILL');
  const third = run(['--data', dataDir, '--port', '0']);
  const again = await third.ready;
  const login = await fetch(`${again}/api/v1/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"identifier":"kept","password":"password123"}' });
  expect(login.status).toBe(200);
}, 30_000);
