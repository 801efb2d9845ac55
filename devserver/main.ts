import { parseArgs } from 'node:util';
import { resolve } from 'node:path';
import { startDevServer, type DevServerOptions } from './server';
import { AUTH_MODES, SIGNUP_MODES } from './store';

const usage = `Usage: node --import tsx devserver/main.ts --data <dir> [--port 1420] [--host 127.0.0.1]
         [--sign-in ${AUTH_MODES.join('|')}] [--sign-up ${SIGNUP_MODES.join('|')}] [--test-control]`;

let values;
try {
  ({ values } = parseArgs({
    options: {
      data: { type: 'string' },
      port: { type: 'string', default: '1420' },
      host: { type: 'string', default: '127.0.0.1' },
      'sign-in': { type: 'string' },
      'sign-up': { type: 'string' },
      'test-control': { type: 'boolean', default: false },
      help: { type: 'boolean', default: false },
    },
  }));
} catch (error) {
  console.error(`${error instanceof Error ? error.message : String(error)}\n${usage}`);
  process.exit(2);
}

if (values.help) {
  console.log(usage);
  process.exit(0);
}

/** The value of a choice option, or exits with the usage when it is not one of the choices. */
function choice<T extends string>(name: string, value: string | undefined, choices: readonly T[]): T | undefined {
  if (value === undefined) return undefined;
  if ((choices as readonly string[]).includes(value)) return value as T;
  console.error(`--${name} must be ${choices.join(', ')}\n${usage}`);
  process.exit(2);
}

const port = Number(values.port);
if (!values.data || !Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(usage);
  process.exit(2);
}
const accountModes: DevServerOptions['accountModes'] = {};
const signIn = choice('sign-in', values['sign-in'], AUTH_MODES);
const signUp = choice('sign-up', values['sign-up'], SIGNUP_MODES);
if (signIn) accountModes.auth_mode = signIn;
if (signUp) accountModes.signup_mode = signUp;

try {
  const server = await startDevServer({
    dataDir: resolve(values.data),
    port,
    host: values.host,
    testControl: values['test-control'],
    accountModes,
    log: (line) => console.log(line),
  });
  console.log(`Tovimar development planner server listening on ${server.url}`);
  const stop = () => {
    void server.close().then(() => process.exit(0));
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
} catch (error) {
  console.error(`Tovimar development planner server could not start: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
}
