// @vitest-environment jsdom
import { render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { MainScreen } from './App';
import { createMainStore, initialState, type MainState } from './app/mainStore';
import { memoryStore } from './app/storage';
import { installFakeIpc } from './bridge/fakeIpc';
import './testing/dom';

// The main view mounts these dialogs from its own flags.
const base = initialState(memoryStore());
const store = createMainStore({ storage: memoryStore(), applyTheme() {}, startUpdateCheck() {}, reload() {} });
const draw = (patch: Partial<MainState>) => render(<MainScreen state={{ ...base, ...patch }} store={store} />);

beforeEach(() => {
  installFakeIpc();
});

describe('dialogs mounted by the main view', () => {
  // The dialog's heading; whether the heading opens the dialog; the dialog's own look; the line under the heading.
  it.each([
    ['keychain', { keychainOpen: true }, 'Llavero', true, 'keychain', null],
    ['properties', { wcPath: '/home/ana/wc', propertiesPath: '/home/ana/wc' }, 'Propiedades · wc', false, null, null],
    ['settings', { settingsOpen: true }, 'Ajustes', true, null, null],
    ['about', { aboutOpen: true }, 'Velmo', true, 'about', 'Versión …'],
  ] as const)('%s', (_l, patch, title, headingFirst, look, line) => {
    draw(patch);
    const dialog = screen.getByRole('dialog');
    const heading = within(dialog).getByRole('heading', { level: 2, name: title });
    if (headingFirst) expect(dialog.firstElementChild).toBe(heading);
    if (look !== null) expect(dialog).toHaveClass(look);
    if (line !== null) expect(heading.nextElementSibling).toHaveTextContent(new RegExp(`^${line}$`));
  });

  it('a pair the keychain handed to memory counts as credentials', () => {
    const s = createMainStore({ storage: memoryStore(), applyTheme() {}, startUpdateCheck() {}, reload() {} });
    s.credentials.keychainCredentialsSet('ana', 'svn://127.0.0.1/repo');
    expect(s.getState().hasCredentials).toBe(true);
  });
});
