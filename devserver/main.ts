import { parseArgs } from 'node:util';
import { resolve } from 'node:path';
import { startDevServer } from './server';

const usage = 'Usage: npx tsx devserver/main.ts --data <dir> [--port 1420] [--host 127.0.0.1] [--test-control]';

let values;
try {
  ({ values } = parseArgs({
    options: {
      data: { type: 'string' },
      port: { type: 'string', default: '1420' },
      host: { type: 'string', default: '127.0.0.1' },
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
const port = Number(values.port);
if (!values.data || !Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(usage);
  process.exit(2);
}

try {
  const server = await startDevServer({
    dataDir: resolve(values.data),
    port,
    host: values.host,
    testControl: values['test-control'],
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
