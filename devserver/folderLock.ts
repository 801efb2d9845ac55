import { mkdirSync, statSync } from 'node:fs';
import { connect, createServer, type Server } from 'node:net';

export interface FolderLock {
  release(): Promise<void>;
}

/**
 * The lock's name: a socket in the abstract namespace named after the folder's device and inode,
 * so every path to one folder names one lock. Binding such a name is atomic and the kernel frees
 * it when the holder ends, however it ends: a killed server leaves no stale lock behind.
 */
function lockName(dir: string): string {
  const { dev, ino } = statSync(dir, { bigint: true });
  return `\0tovimar-devserver-data:${dev}:${ino}`;
}

/** The process id the holder of a lock answers with, or undefined when it does not answer. */
function holderOf(name: string): Promise<string | undefined> {
  return new Promise((resolve) => {
    let text = '';
    const socket = connect(name);
    socket.setTimeout(2000, () => socket.destroy());
    socket.on('data', (chunk: Buffer) => (text += chunk.toString()));
    socket.on('close', () => resolve(/^\d+$/.test(text) ? text : undefined));
    socket.on('error', () => undefined);
  });
}

/**
 * Holds the data folder for this server until `release`: a second server on the same folder
 * (another process or the same one) gets an error naming the folder and the process that holds it.
 */
export async function lockDataFolder(dir: string): Promise<FolderLock> {
  mkdirSync(dir, { recursive: true });
  const name = lockName(dir);
  const server: Server = createServer((socket) => socket.end(String(process.pid)));
  try {
    await new Promise<void>((resolve, reject) => {
      server.once('error', reject);
      server.listen(name, () => {
        server.off('error', reject);
        resolve();
      });
    });
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code !== 'EADDRINUSE') throw error;
    const holder = await holderOf(name);
    throw new Error(`the data folder ${dir} is in use by another development planner server${holder ? ` (process ${holder})` : ''}; stop that one or give another folder with --data`, { cause: error });
  }
  server.unref();
  return {
    release: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
