"""What the benchmarks' floors share: script text, run in the program's web view, that opens a
scratch database with the indexes of the program's tasks table (and of its queue, when asked),
waits for a transaction to commit, and deletes the database again. A script puts it before its own body."""

SCRATCH = """
const openScratch = (name, indexed, withOutbox) => new Promise((resolve, reject) => {
  const open = indexedDB.open(name, 1);
  open.onupgradeneeded = () => {
    const store = open.result.createObjectStore('tasks', {keyPath: 'id'});
    if (indexed) {
      for (const index of ['userId', 'projectId', 'status', 'startAt', 'endAt', 'dueAt']) store.createIndex(index, index);
      store.createIndex('tagIds', 'tagIds', {multiEntry: true});
    }
    if (!withOutbox) return;
    const outbox = open.result.createObjectStore('outbox', {keyPath: 'queueId', autoIncrement: true});
    outbox.createIndex('clientMutationId', 'clientMutationId', {unique: true});
    for (const index of ['status', 'createdAt']) outbox.createIndex(index, index);
    outbox.createIndex('entityType+entityId', ['entityType', 'entityId']);
  };
  open.onsuccess = () => resolve(open.result);
  open.onerror = () => reject(open.error);
});
const committed = (tx) => new Promise((resolve, reject) => {
  tx.oncomplete = resolve;
  tx.onerror = tx.onabort = () => reject(tx.error);
});
const dropScratch = (name) => new Promise((resolve) => {
  const del = indexedDB.deleteDatabase(name);
  del.onsuccess = del.onerror = resolve;
});
"""
