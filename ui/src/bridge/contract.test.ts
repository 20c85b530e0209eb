// The wrappers against the shared command table (tests/contract/commands.json), which the back
// end is held to as well: the wrappers send exactly its names, each with exactly its keys, the
// required ones always, and every value of its key's type. Each wrapper is driven through a
// transport that records the argument object as invoke hands it over, before any serialising.
import { readFileSync } from 'node:fs';
import { beforeEach, describe, expect, it } from 'vitest';
import * as commands from './commands';
import type { VelmoIpc } from './ipc';

type KeyType = 'text' | 'texts' | 'flag' | 'u32' | 'plan';
interface ContractKey {
  type: KeyType;
  optional: boolean;
}

const tablePath = new URL('../../../tests/contract/commands.json', import.meta.url);
const table = JSON.parse(readFileSync(tablePath, 'utf8')) as { commands: Record<string, Record<string, string>> };
const contract = new Map(
  Object.entries(table.commands).map(([name, keys]) => [
    name,
    new Map(
      Object.entries(keys).map(([key, type]): [string, ContractKey] => [
        key,
        { type: type.replace(/\?$/, '') as KeyType, optional: type.endsWith('?') },
      ]),
    ),
  ]),
);

// More than any wrapper takes; a wrapper ignores the ones past its own.
const positions = [0, 1, 2, 3, 4, 5];

interface Sent {
  name: string;
  args: Record<string, unknown>;
}
let sent: Sent[] = [];
beforeEach(() => {
  sent = [];
  const recording: VelmoIpc = {
    invoke(name, args) {
      sent.push({ name, args });
      return new Promise(() => {});
    },
    transformCallback: () => 0,
    unregisterCallback: () => {},
  };
  globalThis.__VELMO_IPC__ = recording;
});

type Wrapper = (...args: unknown[]) => Promise<unknown>;
const wrappers = Object.entries(commands as unknown as Record<string, Wrapper>);

function sendOne(wrapper: Wrapper, args: unknown[]): Sent {
  sent = [];
  void wrapper(...args);
  expect(sent).toHaveLength(1);
  return sent[0];
}

const sample: Record<KeyType, unknown> = {
  text: 'x',
  texts: ['x', 'y'],
  flag: true,
  u32: 3,
  plan: { added: ['a'], modified: [], deleted: [] },
};

function hasType(value: unknown, type: KeyType): boolean {
  const isTextList = (v: unknown) => Array.isArray(v) && v.every((item) => typeof item === 'string');
  switch (type) {
    case 'text':
      return typeof value === 'string';
    case 'texts':
      return isTextList(value);
    case 'flag':
      return typeof value === 'boolean';
    case 'u32':
      return Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 0xffffffff;
    case 'plan': {
      const plan = value as Record<string, unknown> | null;
      return plan !== null && ['added', 'modified', 'deleted'].every((list) => isTextList(plan[list]));
    }
  }
}

describe('the wrappers and the command table', () => {
  it('send exactly the names of the table, one wrapper per name', () => {
    const names = wrappers.map(([, wrapper]) => sendOne(wrapper, positions.map((p) => `@${p}`)).name);
    expect([...names].sort()).toEqual([...contract.keys()].sort());
  });

  it.each(wrappers)('%s sends exactly its keys, of their types', (_, wrapper) => {
    // Every parameter given a marker: every key the wrapper can send is sent.
    const marked = sendOne(
      wrapper,
      positions.map((p) => `@${p}`),
    );
    const keys = contract.get(marked.name);
    expect(keys, `${marked.name} is not in the table`).toBeDefined();
    expect(Object.keys(marked.args).sort()).toEqual([...keys!.keys()].sort());

    // The same call with a value of the right type where each marker went.
    const keyAt = new Map(Object.entries(marked.args).map(([key, value]) => [value, key]));
    const typed = sendOne(
      wrapper,
      positions.map((p) => {
        const key = keyAt.get(`@${p}`);
        return key === undefined ? undefined : sample[keys!.get(key)!.type];
      }),
    );
    for (const [key, { type }] of keys!) {
      expect(hasType(typed.args[key], type), `${marked.name}.${key} = ${JSON.stringify(typed.args[key])}`).toBe(true);
    }

    // Nothing given: only optional keys may be left out; what a wrapper fills in itself has its type.
    const bare = sendOne(wrapper, []);
    for (const [key, { type, optional }] of keys!) {
      if (!optional) expect(Object.keys(bare.args), `${marked.name} leaves out ${key}`).toContain(key);
      const value = bare.args[key];
      if (value !== undefined) expect(hasType(value, type), `${marked.name}.${key} = ${JSON.stringify(value)}`).toBe(true);
    }
  });
});
