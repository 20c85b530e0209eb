// The release panel store over the scripted WordPress bridge, for the node tests of its parts.
// Each test file calls `beforeEach(freshPanelBackEnd)` and `afterEach(() => vi.useRealTimers())`;
// `busy`, `keychain` and `chosen` record what the panel told the main view.
import { vi } from 'vitest';
import { FakeWp } from './fakeWpBridge';
import { createPanelStore, type PanelInputs, type PanelStore } from './panelStore';
import { createPublisher, type Publisher } from './publish';

export const WC = '/home/ana/wp/mi-plugin';
export const SRC = '/home/ana/src/mi-plugin';
export const URL_ROOT = 'https://plugins.svn.wordpress.org/mi-plugin';

export let fake: FakeWp;
export let publisher: Publisher;
export let busy: boolean[];
export let keychain: number;
export let chosen: string[];

export const inputs = (patch: Partial<PanelInputs> = {}): PanelInputs => ({
  wc: WC,
  wcUrl: `${URL_ROOT}/`,
  hasCreds: false,
  credsVersion: 0,
  source: SRC,
  onBusy: (flag) => busy.push(flag),
  onCredentials: () => void keychain++,
  onSourceChange: (folder) => void chosen.push(folder),
  ...patch,
});

export const settle = async () => {
  for (let i = 0; i < 40; i++) await Promise.resolve();
};
export const wait = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(ms);
  await settle();
};

export function panel(patch: Partial<PanelInputs> = {}): PanelStore {
  const store = createPanelStore({ bridge: fake.bridge(), publisher }, inputs(patch));
  store.start();
  return store;
}

// A panel whose inspections (the empty-tag one and the default-tag one) have finished.
export async function readyPanel(patch: Partial<PanelInputs> = {}): Promise<PanelStore> {
  const store = panel(patch);
  await settle();
  await wait(250);
  await wait(250);
  return store;
}

export function freshPanelBackEnd(): void {
  vi.useFakeTimers();
  fake = new FakeWp(WC);
  publisher = createPublisher(fake.bridge());
  busy = [];
  keychain = 0;
  chosen = [];
}
