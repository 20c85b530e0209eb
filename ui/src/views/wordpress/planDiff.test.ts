import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fake, freshPanelBackEnd, readyPanel, settle, SRC, WC } from './panelHarness';

beforeEach(freshPanelBackEnd);
afterEach(() => vi.useRealTimers());

describe('trunk changes view', () => {
  it('reads both sides, skips the missing side, and the last click wins', async () => {
    const store = await readyPanel();
    fake.files.set(`${WC}/trunk/readme.txt`, 'viejo');
    fake.files.set(`${SRC}/readme.txt`, 'nuevo');
    fake.files.set(`${SRC}/mi-plugin.php`, '<?php');
    fake.files.set(`${WC}/trunk/old.php`, 'old');
    fake.calls.length = 0;
    await store.selectPlanRow('mi-plugin.php', 'added');
    expect(fake.callsOf('read_file').map((c) => c.args[0])).toEqual([`${SRC}/mi-plugin.php`]);
    expect([store.getView().trunkText, store.getView().sourceText]).toEqual(['', '<?php']);
    await store.selectPlanRow('old.php', 'deleted');
    expect([store.getView().trunkText, store.getView().sourceText]).toEqual(['old', '']);

    fake.holdNames.add('read_file');
    const first = store.selectPlanRow('readme.txt', 'modified');
    await settle();
    fake.holdNames.clear();
    const second = store.selectPlanRow('images/logo@2x.png', 'added');
    await second;
    expect(store.getView().selectedPath).toBe('images/logo@2x.png');
    fake.release('read_file');
    await first;
    expect(store.getView().selectedPath).toBe('images/logo@2x.png');
    expect([store.getView().trunkText, store.getView().sourceText, store.getView().diffLoading]).toEqual(['', '', false]);
  });
});

describe('trunk changes view: files that are no UTF-8 text', () => {
  it('a Latin-1 PHP file is shown decoded with the note; a binary one gives the notice', async () => {
    const store = await readyPanel();
    fake.shownFiles.set(`${WC}/trunk/readme.txt`, { kind: 'text', text: 'año niño\n', encoding: 'windows-1252' });
    fake.shownFiles.set(`${SRC}/readme.txt`, { kind: 'text', text: 'año niño corazón\n', encoding: 'windows-1252' });
    await store.selectPlanRow('readme.txt', 'modified');
    expect(store.getView()).toMatchObject({
      trunkText: 'año niño\n',
      sourceText: 'año niño corazón\n',
      diffNotice: null,
      diffNote: 'Codificación: Windows-1252 (el archivo no es UTF-8).',
    });
    fake.shownFiles.set(`${SRC}/images/logo@2x.png`, { kind: 'binary', text: '', encoding: null });
    await store.selectPlanRow('images/logo@2x.png', 'added');
    expect(store.getView()).toMatchObject({
      trunkText: '',
      sourceText: '',
      diffNotice: 'Sin contenido de texto (¿archivo binario?).',
      diffNote: null,
    });
  });
});
