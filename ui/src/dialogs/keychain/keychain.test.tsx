import { renderToStaticMarkup } from 'react-dom/server';
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeIpc, settle, type FakeIpc } from '../../bridge/fakeIpc';
import { realmHost } from '../../bridge/realm';
import type { AuthEntry } from '../../bridge/types';
import { KeychainDialogView } from './KeychainDialog';
import { cacheLabel, createKeychainDialog, initialKeychainState, keychainBridgeCalls, type KeychainState } from './keychainModel';

let fake: FakeIpc;
beforeEach(() => {
  fake = installFakeIpc();
});

const entry = (realm: string, username = 'ana', cache = 'simple'): AuthEntry => ({ kind: 'svn.simple', realm, cache, username });
const SERVE = '<svn://127.0.0.1:3690> Velmo e2e';
const WP = '<https://plugins.svn.wordpress.org:443> Use your WordPress.org login';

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
    const html = renderToStaticMarkup(<KeychainDialogView state={dialog.getState()} model={dialog} onClose={() => {}} />);
    expect(html).toMatch(/<p class="banner error">svn: E200009: no se pudo leer<\/p><p class="muted">No hay ninguna credencial guardada todavía\.<\/p>/);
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
    const html = renderToStaticMarkup(<KeychainDialogView state={dialog.getState()} model={dialog} onClose={() => {}} />);
    expect(html.match(/<code class="keychain-secret">pa ss<\/code>/g)).toHaveLength(2);
    expect(html.match(/Mostrar contraseña/g)).toHaveLength(1);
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
    const html = renderToStaticMarkup(<KeychainDialogView state={dialog.getState()} model={dialog} onClose={() => {}} />);
    expect(html).toContain('<p class="banner ok">Comprobadas y guardadas en el almacén de svn.</p>');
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
    const html = renderToStaticMarkup(<KeychainDialogView state={dialog.getState()} model={dialog} onClose={() => {}} />);
    expect(html).toContain(`<p class="${kind === 'saved' ? 'banner ok' : 'banner warn'}">${text}</p>`);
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
    const html = renderToStaticMarkup(<KeychainDialogView state={state} model={createKeychainDialog(keychainBridgeCalls)} onClose={() => {}} />);
    expect(html.includes('<button class="primary" disabled="">Guardar</button>')).toBe(!enabled);
  });
});

describe('layout', () => {
  const draw = (patch: Partial<KeychainState>) =>
    renderToStaticMarkup(
      <KeychainDialogView state={{ ...initialKeychainState, ...patch }} model={createKeychainDialog(keychainBridgeCalls)} onClose={() => {}} />,
    );

  it('first reading, empty list, rows with host, user, cache and realm', () => {
    expect(draw({})).toContain('<p class="muted">Leyendo…</p>');
    const empty = draw({ entries: [] });
    expect(empty).toContain('<p class="muted">No hay ninguna credencial guardada todavía.</p>');
    expect(empty).not.toContain('banner');
    expect(empty).toContain('<h2>Llavero</h2>');
    expect(empty).toContain('Las credenciales que <code>svn</code> tiene guardadas en este equipo. Velmo no mantiene un almacén propio: lee y escribe el del sistema.');
    expect(empty).toMatch(/<div class="modal-actions"><button>Añadir…<\/button><button class="primary">Cerrar<\/button><\/div>/);
    const rows = draw({ entries: [entry(WP, '', 'wincrypt')], busy: true });
    expect(rows).toContain(
      '<div class="keychain-row"><span class="keychain-host">plugins.svn.wordpress.org</span><span class="keychain-user">sin usuario</span><span class="keychain-cache">Cifrado por Windows</span></div>',
    );
    const escaped = WP.replace('<', '&lt;').replace('>', '&gt;');
    expect(rows).toContain(`<div class="keychain-realm" title="${escaped}">${escaped}</div>`);
    expect(rows).toContain('<button>Mostrar contraseña</button><button disabled="">Olvidar</button>');
  });

  it('a password in clear text is flagged as a warning', () => {
    const html = draw({ entries: [entry(SERVE, 'ana', 'simple'), entry(WP, 'ana', 'plaintext'), entry(WP, 'ana', 'kwallet')] });
    expect(html.match(/<span class="keychain-cache warn">En claro, sin cifrar<\/span>/g)).toHaveLength(2);
    expect(html).toContain('<span class="keychain-cache">KWallet</span>');
  });

  it('the add form while busy', () => {
    const html = draw({ entries: [], adding: true, busy: true, newUrl: 'svn://h', newUser: 'ana' });
    expect(html).toContain('placeholder="https://plugins.svn.wordpress.org/tu-plugin"');
    expect(html).toContain('<div class="row"><label class="grow">Usuario');
    expect(html).toContain('type="password"');
    // Where svn keeps them depends on the system: never promised as encrypted.
    expect(html).toContain(
      'Velmo se conecta una vez para comprobarlas. Si el servidor las acepta, <code>svn</code> las guarda en el llavero del sistema si hay uno (en Windows, cifradas con tu cuenta); si no, según su configuración, guarda la contraseña en claro en ~/.subversion/auth o solo el usuario.',
    );
    expect(html).not.toContain('las guarda cifradas y no vuelve a preguntar');
    expect(html).toContain('<button disabled="">Cancelar</button><button class="primary" disabled="">Comprobando…</button>');
    expect(html).not.toContain('Añadir…');
  });
});
