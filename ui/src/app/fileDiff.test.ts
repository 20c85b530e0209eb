import { beforeEach, describe, expect, it } from 'vitest';
import { settle } from '../bridge/fakeIpc';
import { canOpenExternal } from './mainStore';
import { fake, freshBackEnd, openedStore, shownText } from './mainStoreHarness';

beforeEach(freshBackEnd);

describe('file diff', () => {
  it('clicking file A and then B before A answers shows only B', async () => {
    const store = await openedStore();
    void store.fileDiff.selectActive('/wc/a');
    void store.fileDiff.selectActive('/wc/b');
    const [catA, readA, catB, readB] = fake.calls;
    catB.resolve(shownText('base B'));
    readB.reject('No se pudo leer /wc/b: gone');
    await settle();
    catA.resolve(shownText('base A'));
    readA.resolve(shownText('local A'));
    await settle();
    expect(store.getState()).toMatchObject({ activePath: '/wc/b', diffBase: 'base B', diffLocal: '', diffLoading: false });
    expect(catA.args).toEqual({ target: '/wc/a', detect: true });
    expect(readA.args).toEqual({ path: '/wc/a', detect: true });
  });

  it.each([
    ['a binary side puts the notice in place of the diff', shownText('PNG base'), { kind: 'binary', text: '', encoding: null },
      { diffBase: '', diffLocal: '', diffNotice: 'Sin contenido de texto (¿archivo binario?).', diffNote: null }],
    ['a Latin-1 file is shown decoded and says so', { kind: 'text', text: 'año niño\n', encoding: 'windows-1252' },
      { kind: 'text', text: 'año niño corazón\n', encoding: 'windows-1252' },
      { diffBase: 'año niño\n', diffLocal: 'año niño corazón\n', diffNotice: null, diffNote: 'Codificación: Windows-1252 (el archivo no es UTF-8).' }],
    ['a file too large to show puts its notice in place of the diff', shownText('x'),
      { kind: 'too_large', text: 'El archivo ocupa 65 MB; ábrelo con la herramienta externa.', encoding: null },
      { diffBase: '', diffLocal: '', diffNotice: 'El archivo ocupa 65 MB; ábrelo con la herramienta externa.' }],
    ['a missing file keeps its base against an empty side', shownText('viejo\n'), 'No se pudo leer /wc/a: No such file',
      { diffBase: 'viejo\n', diffLocal: '', diffNotice: null, diffNote: null }],
  ])('%s', async (_label, base, local, expected) => {
    const store = await openedStore();
    void store.fileDiff.selectActive('/wc/a');
    fake.next('svn_cat').resolve(base);
    if (typeof local === 'string') fake.next('read_file').reject(local);
    else fake.next('read_file').resolve(local);
    await settle();
    expect(store.getState()).toMatchObject({ ...expected, diffLoading: false });
  });

  it('the external tool opens the active path; its failure goes to the banner', async () => {
    const store = await openedStore();
    store.smallDialogs.saveSettings({ theme: 'auto', lang: 'es', externalTool: 'meld' }, false);
    expect(canOpenExternal(store.getState())).toBe(false);
    void store.fileDiff.selectActive('/wc/a');
    expect(canOpenExternal(store.getState())).toBe(true);
    fake.calls.length = 0;
    const run = store.fileDiff.openExternal();
    fake.next('open_in_tool').reject("No se pudo lanzar 'meld': No such file or directory (os error 2)");
    await run;
    expect(fake.calls[0].args).toEqual({ cmd: 'meld', path: '/wc/a' });
    expect(store.getState().bannerText).toBe("No se pudo lanzar 'meld': No such file or directory (os error 2)");
  });
});
