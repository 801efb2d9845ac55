// Test support: a recording stand-in for the data layer's two writes.

import type { EntityType } from '../ground/entities';
import type { EntityWrites } from './entityWrites';

export interface RecordedWrite {
  op: 'upsert' | 'delete';
  type: EntityType;
  id: string;
  fields?: Record<string, unknown>;
}

export interface RecordingWrites extends EntityWrites {
  calls: RecordedWrite[];
  /** Makes the write with this 0-based position fail. */
  failAt: Set<number>;
}

export function recordingWrites(): RecordingWrites {
  const calls: RecordedWrite[] = [];
  const failAt = new Set<number>();
  let count = 0;
  const step = (write: RecordedWrite): Promise<string> => {
    const position = count++;
    if (failAt.has(position)) return Promise.reject(new Error(`write ${position} failed`));
    calls.push(write);
    return Promise.resolve(`m${position}`);
  };
  return {
    calls,
    failAt,
    upsertEntity: (type, id, fields) => step({ op: 'upsert', type, id, fields: { ...fields } }),
    deleteEntity: (type, id) => step({ op: 'delete', type, id }),
  };
}
