import { renderToStaticMarkup } from 'react-dom/server';
import { beforeEach, describe, expect, it } from 'vitest';
import { MainScreen } from '../App';
import { createMainStore, initialState, type MainState } from '../app/mainStore';
import { memoryStore } from '../app/storage';
import { installFakeIpc } from '../bridge/fakeIpc';

// The main view mounts these dialogs from its own flags.
const base = initialState(memoryStore());
const store = createMainStore({ storage: memoryStore(), applyTheme() {}, startUpdateCheck() {}, reload() {} });
const draw = (patch: Partial<MainState>) => renderToStaticMarkup(<MainScreen state={{ ...base, ...patch }} store={store} />);

beforeEach(() => {
  installFakeIpc();
});

describe('dialogs mounted by the main view', () => {
  it.each([
    ['keychain', { keychainOpen: true }, '<div class="modal keychain" role="dialog"><h2>Llavero</h2>'],
    ['properties', { wcPath: '/home/ana/wc', propertiesPath: '/home/ana/wc' }, '<h2>Propiedades · wc</h2>'],
    ['settings', { settingsOpen: true }, '<div class="modal" role="dialog"><h2>Ajustes</h2>'],
    ['about', { aboutOpen: true }, '<div class="modal about" role="dialog"><h2>Velmo</h2><p class="muted">Versión …</p>'],
  ] as const)('%s', (_l, patch, expected) => {
    expect(draw(patch)).toContain(expected);
  });

  it('a pair the keychain handed to memory counts as credentials', () => {
    const s = createMainStore({ storage: memoryStore(), applyTheme() {}, startUpdateCheck() {}, reload() {} });
    s.keychainCredentialsSet('ana', 'svn://127.0.0.1/repo');
    expect(s.getState().hasCredentials).toBe(true);
  });
});
