// @vitest-environment jsdom
import { cleanup, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeIpc, settle, type FakeIpc } from '../../bridge/fakeIpc';
import { realmHost } from '../../bridge/realm';
import type { AuthEntry } from '../../bridge/types';
import { textHolder } from '../../testing/dom';
import { KeychainDialogView } from './KeychainDialog';
import { cacheLabel, createKeychainDialog, initialKeychainState, keychainBridgeCalls, type KeychainState } from './keychainModel';

let fake: FakeIpc;
beforeEach(() => {
  fake = installFakeIpc();
});

const entry = (realm: string, username = 'ana', cache = 'simple'): AuthEntry => ({ kind: 'svn.simple', realm, cache, username });
const SERVE = '<svn://127.0.0.1:3690> Velmo e2e';
const WP = '<https://plugins.svn.wordpress.org:443> Use your WordPress.org login';

// Draws the dialog for a state, in place of what was drawn before.
const show = (state: KeychainState, model = createKeychainDialog(keychainBridgeCalls)) => {
  cleanup();
  return render(<KeychainDialogView state={state} model={model} onClose={() => {}} />);
};
// The buttons of the row that holds the named one, in order, with whether each is enabled.
const buttonRowOf = (name: string) =>
  within(screen.getByRole('button', { name }).parentElement!)
    .getAllByRole('button')
    .map((button) => [button.textContent, !(button as HTMLButtonElement).disabled]);

function opened(hooks = {}) {
  const dialog = createKeychainDialog(keychainBridgeCalls, hooks);
  void dialog.open();
  return dialog;
}

// Opens the add form on an empty store and saves a pair for `url` through a login svn accepts; svn's
// store is read back next.
async function saveAcceptedPair(dialog: ReturnType<typeof opened>, url: string, password?: string) {
  fake.next('svn_auth_list').resolve([]);
  await settle();
  dialog.showAddForm();
  dialog.setNewUrl(url);
  dialog.setNewUser('ana');
  if (password !== undefined) dialog.setNewPassword(password);
  void dialog.save();
  fake.next('svn_login').resolve('ok');
  await settle();
  fake.next('svn_set_credentials').resolve(null);
  await settle();
}

describe('cache labels and hosts', () => {
  it.each([
    ['wincrypt', 'Cifrado por Windows'],
    ['keychain', 'Llavero de macOS'],
    ['gnome-keyring', 'GNOME Keyring'],
    ['kwallet', 'KWallet'],
    ['gpg_agent', 'gpg-agent'],
    ['plaintext', 'En claro, sin cifrar'],
    ['simple', 'En claro, sin cifrar'],
    ['WINCRYPT', 'WINCRYPT'],
    ['Simple', 'Simple'],
    ['', ''],
    ['toString', 'toString'],
  ])('%j → %j', (cache, text) => expect(cacheLabel(cache)).toBe(text));

  it.each([
    ['<https://svn.example.org:443> Example', 'svn.example.org'],
    ['<file:///srv/repo> local', '<file:///srv/repo> local'],
    ['svn://host/no-bracket', 'svn://host/no-bracket'],
  ])('host of %j is %j', (realm, host) => expect(realmHost(realm)).toBe(host));
});

describe('reading the list', () => {
  it('shows "Leyendo…" only for the first reading and keeps rows during a re-reading', async () => {
    const dialog = opened();
    expect(dialog.getState().entries).toBeNull();
    fake.next('svn_auth_list').resolve([entry(SERVE)]);
    await settle();
    expect(dialog.getState().entries).toEqual([entry(SERVE)]);
    void dialog.forget(SERVE);
    fake.next('svn_auth_remove').resolve(null);
    await settle();
    expect(fake.pending('svn_auth_list')).toHaveLength(1);
    expect(dialog.getState().entries).toEqual([entry(SERVE)]);
    fake.next('svn_auth_list').resolve([]);
    await settle();
    expect(dialog.getState().entries).toEqual([]);
  });

  it('a rejected reading shows its text above an empty list; a later success clears it', async () => {
    const dialog = opened();
    fake.next('svn_auth_list').reject('svn: E200009: no se pudo leer');
    await settle();
    expect(dialog.getState()).toMatchObject({ entries: [], error: 'svn: E200009: no se pudo leer' });
    show(dialog.getState(), dialog);
    const error = screen.getByText('svn: E200009: no se pudo leer');
    expect(error).toHaveClass('banner', 'error');
    expect(error.nextElementSibling).toBe(screen.getByText('No hay ninguna credencial guardada todavía.'));
  });

  it('answers after closing change nothing', async () => {
    const dialog = opened();
    dialog.close();
    fake.next('svn_auth_list').resolve([entry(SERVE)]);
    await settle();
    expect(dialog.getState().entries).toBeNull();
  });
});

describe('reveal, hide and forget', () => {
  async function listed(entries: AuthEntry[]) {
    const dialog = opened();
    fake.next('svn_auth_list').resolve(entries);
    await settle();
    return dialog;
  }

  it('reveals by realm, shares a realm between rows, hides again', async () => {
    const dialog = await listed([entry(SERVE), entry(SERVE, 'otro'), entry(WP)]);
    void dialog.reveal(SERVE);
    expect(fake.next('svn_auth_show').args).toEqual({ realm: SERVE });
    fake.next('svn_auth_show').resolve('pa ss');
    await settle();
    show(dialog.getState(), dialog);
    const secrets = screen.getAllByText('pa ss');
    expect(secrets).toHaveLength(2);
    for (const secret of secrets) expect(secret.tagName).toBe('CODE');
    expect(screen.getAllByRole('button', { name: 'Mostrar contraseña' })).toHaveLength(1);
    dialog.hide(SERVE);
    expect(dialog.getState().revealed.size).toBe(0);
  });

  it('a reveal without a stored password shows the text and reveals nothing', async () => {
    const dialog = await listed([entry(SERVE)]);
    void dialog.reveal(SERVE);
    fake.next('svn_auth_show').reject(`No hay credencial guardada para ${SERVE}.`);
    await settle();
    expect(dialog.getState().error).toBe(`No hay credencial guardada para ${SERVE}.`);
    expect(dialog.getState().revealed.size).toBe(0);
    // The next reveal clears the banner when it starts.
    void dialog.reveal(SERVE);
    expect(dialog.getState().error).toBeNull();
  });

  it('forgetting a revealed credential drops its password and reads the list again', async () => {
    const dialog = await listed([entry(SERVE), entry(WP)]);
    void dialog.reveal(SERVE);
    fake.next('svn_auth_show').resolve('x');
    await settle();
    void dialog.forget(SERVE);
    expect(dialog.getState().busy).toBe(true);
    // While busy a second forget sends nothing.
    void dialog.forget(WP);
    expect(fake.pending('svn_auth_remove')).toHaveLength(1);
    fake.next('svn_auth_remove').resolve(null);
    await settle();
    expect(dialog.getState().revealed.has(SERVE)).toBe(false);
    fake.next('svn_auth_list').resolve([entry(WP)]);
    await settle();
    expect(dialog.getState()).toMatchObject({ busy: false, entries: [entry(WP)] });
  });

  it('a refused forget keeps the list and shows the text', async () => {
    const dialog = await listed([entry(SERVE)]);
    void dialog.forget(SERVE);
    const text = 'El patrón encajaría con 2 credenciales, no solo con la elegida. No se ha borrado nada.';
    fake.next('svn_auth_remove').reject(text);
    await settle();
    expect(dialog.getState()).toMatchObject({ busy: false, error: text, entries: [entry(SERVE)] });
    expect(fake.pending('svn_auth_list')).toHaveLength(0);
  });
});

describe('adding', () => {
  it('trims URL and user, sends the password as typed, hands the pair to memory, re-reads and then closes the form', async () => {
    const seen: string[][] = [];
    const dialog = opened({ onCredentialsSet: (u: string, url: string) => void seen.push([u, url]) });
    fake.next('svn_auth_list').resolve([]);
    await settle();
    dialog.showAddForm();
    dialog.setNewUrl('  svn://127.0.0.1:3690/repo ');
    dialog.setNewUser(' ana ');
    dialog.setNewPassword(' s3cr3t ');
    void dialog.save();
    expect(dialog.getState().busy).toBe(true);
    expect(fake.next('svn_login').args).toEqual({ url: 'svn://127.0.0.1:3690/repo', username: 'ana', password: ' s3cr3t ' });
    fake.next('svn_login').resolve('ok');
    await settle();
    // Memory only, and only for the server of the URL the pair was checked against.
    expect(fake.next('svn_set_credentials').args).toEqual({ username: 'ana', password: ' s3cr3t ', server: 'svn://127.0.0.1:3690' });
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    expect(seen).toEqual([['ana', 'svn://127.0.0.1:3690/repo']]);
    // Until svn's store is read back the form stays, busy.
    expect(dialog.getState()).toMatchObject({ adding: true, busy: true, outcome: null });
    fake.next('svn_auth_list').resolve([entry(SERVE, 'ana', 'kwallet')]);
    await settle();
    expect(dialog.getState()).toMatchObject({
      busy: false,
      adding: false,
      newUrl: '',
      newUser: '',
      newPassword: '',
      entries: [entry(SERVE, 'ana', 'kwallet')],
      outcome: { kind: 'saved', text: 'Comprobadas y guardadas en el almacén de svn.' },
    });
    expect(fake.names()).toEqual(['svn_auth_list', 'svn_login', 'svn_set_credentials', 'svn_auth_list']);
    show(dialog.getState(), dialog);
    expect(screen.getByText('Comprobadas y guardadas en el almacén de svn.')).toHaveClass('banner', 'ok');
    // The next action clears the report.
    void dialog.reveal(SERVE);
    expect(dialog.getState().outcome).toBeNull();
  });

  const UNCHECKED = 'El servidor no ha pedido credenciales, así que no se han comprobado ni guardado.';
  const NO_PASSWORD =
    'svn ha guardado el usuario, pero no la contraseña: no hay llavero del sistema disponible y su configuración no guarda contraseñas en claro.';
  const SESSION = ' Velmo las usará solo en esta sesión.';
  const PLAIN_TEXT =
    'Comprobadas, pero svn ha guardado la contraseña en claro, sin cifrar, en ~/.subversion/auth: no hay llavero del sistema disponible y su configuración guarda contraseñas en claro.';
  const OPEN = '<http://plugins.svn.wordpress.org:80> Subversion';

  // What svn's store holds after the login decides the report; only an entry of the URL's server
  // (scheme, host and port) and of the user typed counts.
  it.each<[string, string, AuthEntry[], boolean | undefined, string, string]>([
    ['saved in clear text: a warning', 'svn://127.0.0.1/repo', [entry(SERVE)], undefined, 'plaintext', PLAIN_TEXT],
    ['saved in clear text, svn 1.10 name', 'svn://127.0.0.1/repo', [entry(SERVE, 'ana', 'plaintext')], undefined, 'plaintext', PLAIN_TEXT],
    ['kept by Windows', 'svn://127.0.0.1/repo', [entry(SERVE, 'ana', 'wincrypt')], undefined, 'saved', 'Comprobadas y guardadas en el almacén de svn.'],
    ['saved in a keyring', 'https://plugins.svn.wordpress.org/p', [entry(WP, 'ana', 'gnome-keyring')], undefined, 'saved', 'Comprobadas y guardadas en el almacén de svn.'],
    ['server never asked: nothing stored', 'http://plugins.svn.wordpress.org/p', [], undefined, 'unchecked', UNCHECKED + SESSION],
    ['server never asked, page dropped the pair', 'http://plugins.svn.wordpress.org/p', [], false, 'unchecked', UNCHECKED],
    ['another user of that server', 'svn://127.0.0.1:3690/repo', [entry(SERVE, 'bea')], undefined, 'unchecked', UNCHECKED + SESSION],
    ['same host, another port', 'svn://127.0.0.1:3691/repo', [entry(SERVE)], undefined, 'unchecked', UNCHECKED + SESSION],
    ['same host, another scheme', 'https://plugins.svn.wordpress.org/p', [entry(OPEN)], undefined, 'unchecked', UNCHECKED + SESSION],
    ['a file URL names no server', 'file:///srv/repo', [entry(SERVE)], undefined, 'unchecked', UNCHECKED + SESSION],
    ['user kept without password', 'http://plugins.svn.wordpress.org/p', [entry(OPEN, 'ana', '')], undefined, 'no-password', NO_PASSWORD + SESSION],
  ])('%s', async (_name, url, stored, kept, kind, text) => {
    const dialog = opened({ onCredentialsSet: () => kept });
    await saveAcceptedPair(dialog, url, 'x');
    fake.next('svn_auth_list').resolve(stored);
    await settle();
    expect(dialog.getState()).toMatchObject({ busy: false, adding: false, error: null, outcome: { kind, text } });
    show(dialog.getState(), dialog);
    const report = screen.getByText(text);
    expect(report).toHaveClass('banner', kind === 'saved' ? 'ok' : 'warn');
    expect(report).not.toHaveClass(kind === 'saved' ? 'warn' : 'ok');
  });

  it('a failed reading after the login shows its text and no report', async () => {
    const dialog = opened();
    await saveAcceptedPair(dialog, 'svn://h/r');
    fake.next('svn_auth_list').reject('svn: E200009: no se pudo leer');
    await settle();
    expect(dialog.getState()).toMatchObject({ busy: false, adding: false, outcome: null, error: 'svn: E200009: no se pudo leer' });
  });

  it('a refused login keeps the form and its fields; Cancelar then Añadir… shows them again', async () => {
    const dialog = opened();
    dialog.showAddForm();
    dialog.setNewUrl('svn://h/r');
    dialog.setNewUser('ana');
    dialog.setNewPassword('');
    void dialog.save();
    fake.next('svn_login').reject('svn: E170001: Authentication error from server: Username not found');
    await settle();
    expect(fake.pending('svn_set_credentials')).toHaveLength(0);
    expect(dialog.getState()).toMatchObject({ adding: true, busy: false, newUrl: 'svn://h/r', newUser: 'ana' });
    expect(dialog.getState().error).toContain('E170001');
    dialog.cancelAdd();
    dialog.showAddForm();
    expect(dialog.getState()).toMatchObject({ adding: true, newUrl: 'svn://h/r', newUser: 'ana', newPassword: '' });
  });

  it.each([
    ['', 'ana', false],
    ['   ', 'ana', false],
    ['svn://h', '  ', false],
    ['svn://h', 'ana', true],
  ])('Guardar with URL %j and user %j enabled: %s (empty password allowed)', (url, user, enabled) => {
    const state: KeychainState = { ...initialKeychainState, entries: [], adding: true, newUrl: url, newUser: user };
    show(state);
    expect(screen.getByRole('button', { name: 'Guardar' })).toHaveProperty('disabled', !enabled);
  });
});

describe('layout', () => {
  const draw = (patch: Partial<KeychainState>) => show({ ...initialKeychainState, ...patch });
  const INTRO = 'Las credenciales que svn tiene guardadas en este equipo. Velmo no mantiene un almacén propio: lee y escribe el del sistema.';

  it('first reading, empty list, rows with host, user, cache and realm', () => {
    draw({});
    expect(screen.getByText('Leyendo…')).toBeVisible();
    draw({ entries: [] });
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByRole('heading', { level: 2, name: 'Llavero' })).toBeVisible();
    // Heading, the intro, the empty-list text right after it (no banner between) and the actions.
    expect(Array.from(dialog.children, (part) => part.textContent)).toEqual([
      'Llavero',
      INTRO,
      'No hay ninguna credencial guardada todavía.',
      'Añadir…Cerrar',
    ]);
    expect(within(screen.getByText(textHolder(INTRO))).getByText('svn').tagName).toBe('CODE');
    expect(buttonRowOf('Cerrar')).toEqual([
      ['Añadir…', true],
      ['Cerrar', true],
    ]);
    draw({ entries: [entry(WP, '', 'wincrypt')], busy: true });
    const facts = screen.getByText('plugins.svn.wordpress.org').parentElement!;
    expect(Array.from(facts.children, (fact) => fact.textContent)).toEqual(['plugins.svn.wordpress.org', 'sin usuario', 'Cifrado por Windows']);
    expect(screen.getByText(WP)).toHaveAttribute('title', WP);
    expect(buttonRowOf('Olvidar')).toEqual([
      ['Mostrar contraseña', true],
      ['Olvidar', false],
    ]);
  });

  it('a password in clear text is flagged as a warning', () => {
    draw({ entries: [entry(SERVE, 'ana', 'simple'), entry(WP, 'ana', 'plaintext'), entry(WP, 'ana', 'kwallet')] });
    const clear = screen.getAllByText('En claro, sin cifrar');
    expect(clear).toHaveLength(2);
    for (const cache of clear) expect(cache).toHaveClass('warn');
    expect(screen.getByText('KWallet')).not.toHaveClass('warn');
  });

  it('the add form while busy', () => {
    draw({ entries: [], adding: true, busy: true, newUrl: 'svn://h', newUser: 'ana' });
    expect(screen.getByLabelText('URL del repositorio')).toHaveAttribute('placeholder', 'https://plugins.svn.wordpress.org/tu-plugin');
    const user = screen.getByLabelText('Usuario');
    const password = screen.getByLabelText('Contraseña');
    expect(user).toHaveValue('ana');
    expect(password).toHaveAttribute('type', 'password');
    // User and password side by side in one row.
    expect(user.closest('.row')).toBe(password.closest('.row'));
    // Where svn keeps them depends on the system: never promised as encrypted.
    const where = screen.getByText(
      textHolder(
        'Velmo se conecta una vez para comprobarlas. Si el servidor las acepta, svn las guarda en el llavero del sistema si hay uno (en Windows, cifradas con tu cuenta); si no, según su configuración, guarda la contraseña en claro en ~/.subversion/auth o solo el usuario.',
      ),
    );
    expect(within(where).getByText('svn').tagName).toBe('CODE');
    expect(screen.queryByText(textHolder('las guarda cifradas y no vuelve a preguntar'))).toBeNull();
    expect(buttonRowOf('Comprobando…')).toEqual([
      ['Cancelar', false],
      ['Comprobando…', false],
    ]);
    expect(screen.queryByRole('button', { name: 'Añadir…' })).toBeNull();
  });
});
