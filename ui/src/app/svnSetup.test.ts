import { beforeEach, describe, expect, it } from 'vitest';
import { settle } from '../bridge/fakeIpc';
import { fake, freshBackEnd, makeStore } from './mainStoreHarness';

beforeEach(freshBackEnd);

describe('svn install', () => {
  it.each([
    ['install fails', () => 'Plataforma no soportada para auto-instalación.', null, 'Plataforma no soportada para auto-instalación.', null],
    ['installed but not found', () => 'ok', 'missing', 'svn instalado. Reinicia Velmo para que lo detecte.', null],
    ['installed and found', () => 'ok', '1.14.3', null, '1.14.3'],
  ])('svn install: %s', async (_l, installAnswer, checkAnswer, error, version) => {
    const store = makeStore();
    const run = store.svnSetup.installSvn();
    expect(store.getState()).toMatchObject({ installingSvn: true, svnError: null, loading: true });
    const install = fake.next('svn_install');
    if (checkAnswer === null) install.reject(installAnswer());
    else install.resolve(installAnswer());
    await settle();
    if (checkAnswer === 'missing') fake.next('svn_check').reject("No se encontró 'svn'.");
    else if (checkAnswer !== null) fake.next('svn_check').resolve(checkAnswer);
    await run;
    expect(store.getState()).toMatchObject({ installingSvn: false, svnError: error, svnVersion: version });
  });
});
