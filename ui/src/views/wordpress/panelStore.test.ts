import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { chosen, fake, freshPanelBackEnd, inputs, readyPanel, wait, WC } from './panelHarness';

beforeEach(freshPanelBackEnd);
afterEach(() => vi.useRealTimers());

describe('source folder', () => {
  it('a chosen folder goes to onSourceChange; a new source inspects after the pause; a cancel changes nothing', async () => {
    const store = await readyPanel();
    fake.files.set('picked', '/home/ana/src/otro');
    await store.chooseSource();
    expect(chosen).toEqual(['/home/ana/src/otro']);
    fake.calls.length = 0;
    store.setInputs(inputs({ source: '/home/ana/src/otro' }));
    expect(store.getView().canPublish).toBe(false);
    await wait(250);
    expect(fake.callsOf('wp_inspect')[0].args).toEqual(['/home/ana/src/otro', `${WC}/assets`, '1.0.0']);
    expect(store.getView().canPublish).toBe(true);
    fake.files.delete('picked');
    await store.chooseSource();
    expect(chosen).toHaveLength(1);
  });
});
