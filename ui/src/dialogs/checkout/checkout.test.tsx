// @vitest-environment jsdom
import { render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createMainStore } from '../../app/mainStore';
import { memoryStore } from '../../app/storage';
import { installFakeIpc, settle, type FakeIpc } from '../../bridge/fakeIpc';
import '../../testing/dom';
import { CheckoutDialog } from './CheckoutDialog';
import { canCheckout, checkoutButtonText, checkoutRequest, showsWordPressLayout, type CheckoutFields } from './checkoutModel';

describe('the WordPress layout box', () => {
  it.each([
    [null, false],
    [undefined, false],
    ['', false],
    ['https://plugins.svn.wordpress.org', true],
    ['  HTTPS://Plugins.SVN.WordPress.org/mi-plugin/  ', true],
    ['http://themes.svn.wordpress.org/mi-tema/trunk', true],
    ['https://plugins.svn.wordpress.org:443/mi-plugin', false],
    ['https://ana@plugins.svn.wordpress.org/mi-plugin', false],
    ['svn://plugins.svn.wordpress.org/mi-plugin', false],
    ['ftp://plugins.svn.wordpress.org/mi-plugin', false],
    ['https://plugins.svn.wordpress.org.example.com/mi-plugin', false],
    ['https://svn.example.com/plugins.svn.wordpress.org/', false],
    ['file:///srv/svn/mi-plugin', false],
  ])('%j → %s', (url, shown) => expect(showsWordPressLayout(url)).toBe(shown));
});

const fields = (patch: Partial<CheckoutFields> = {}): CheckoutFields => ({
  url: 'svn://h/r',
  dir: '/w/x',
  username: '',
  password: '',
  wordpressLayout: true,
  ...patch,
});

describe('the Checkout button', () => {
  it.each([
    [{}, false, true],
    [{}, true, false],
    [{ url: '   ' }, false, false],
    [{ dir: ' \t' }, false, false],
    [{ url: '' }, false, false],
  ])('%j busy=%s → enabled %s', (patch, busy, enabled) => expect(canCheckout(fields(patch), busy)).toBe(enabled));

  it('reads "Descargando…" while busy', () => {
    expect(checkoutButtonText(true)).toBe('Descargando…');
    expect(checkoutButtonText(false)).toBe('Checkout');
  });
});

describe('what the dialog hands to the checkout handler', () => {
  const WP = ' HTTPS://plugins.svn.wordpress.org/mi-plugin ';

  it('the plugin server with the box ticked: trimmed URL and folder, reduced layout', () => {
    expect(checkoutRequest(fields({ url: WP, dir: ' C:\\wp\\mi-plugin ' }))).toEqual({
      url: 'HTTPS://plugins.svn.wordpress.org/mi-plugin',
      dir: 'C:\\wp\\mi-plugin',
      username: null,
      password: null,
      wordpressLayout: true,
    });
  });

  it('the box cleared gives a full checkout', () => {
    expect(checkoutRequest(fields({ url: WP, wordpressLayout: false })).wordpressLayout).toBe(false);
  });

  it('another server never asks for the reduced layout, even with the box left ticked', () => {
    expect(checkoutRequest(fields({ url: 'https://svn.example.com/mi-plugin', wordpressLayout: true })).wordpressLayout).toBe(false);
  });

  it('user name and password pass exactly as typed; empty ones are left out', () => {
    expect(checkoutRequest(fields({ username: '  ', password: '' }))).toMatchObject({ username: '  ', password: null });
    expect(checkoutRequest(fields({ username: ' ana ', password: ' p a ss ' }))).toMatchObject({
      username: ' ana ',
      password: ' p a ss ',
    });
    expect(checkoutRequest(fields({ username: '', password: 'x' }))).toMatchObject({ username: null, password: 'x' });
  });
});

describe('the dialog as drawn', () => {
  const draw = (props: Partial<Parameters<typeof CheckoutDialog>[0]> = {}) =>
    render(
      <CheckoutDialog
        busy={false}
        initialUrl=""
        initialDir=""
        initialUsername=""
        onClose={() => {}}
        onCheckout={() => {}}
        {...props}
      />,
    );
  const field = {
    url: () => screen.getByLabelText('URL del repositorio'),
    dir: () => screen.getByPlaceholderText('C:\\…'),
    user: () => screen.getByLabelText('Usuario (opcional)'),
    password: () => screen.getByLabelText('Contraseña'),
  };
  // The action buttons, in order, with whether each is enabled.
  const actions = () =>
    within(screen.getByRole('button', { name: 'Cancelar' }).parentElement!)
      .getAllByRole('button')
      .map((button) => [button.textContent, !(button as HTMLButtonElement).disabled]);
  const wordPressBox = () => screen.queryByRole('checkbox', { name: /WordPress\.org/ });

  it('empty: the fields, texts and a disabled Checkout; no WordPress box', () => {
    draw();
    const dialog = screen.getByRole('dialog');
    expect(dialog.firstElementChild).toBe(within(dialog).getByRole('heading', { level: 2, name: 'Checkout' }));
    expect(field.url()).toHaveAttribute('type', 'text');
    expect(field.url()).toHaveAttribute('placeholder', 'https://… o svn://… o file:///…');
    expect(field.url()).toHaveValue('');
    expect(field.url()).toHaveFocus();
    expect(field.dir().closest('label')).toHaveTextContent(/^Carpeta destinoElegir…$/);
    expect(field.dir()).toHaveAttribute('type', 'text');
    expect(field.dir()).toHaveValue('');
    const choose = screen.getByRole('button', { name: 'Elegir…' });
    expect(choose).toHaveAttribute('type', 'button');
    expect(choose.previousElementSibling).toBe(field.dir());
    expect(field.user()).toHaveAttribute('type', 'text');
    expect(field.user()).toHaveValue('');
    expect(field.password()).toHaveAttribute('type', 'password');
    expect(field.password()).toHaveAttribute('autocomplete', 'off');
    expect(field.password()).toHaveValue('');
    // User and password side by side in one row.
    expect(field.user().closest('.row')).toBe(field.password().closest('.row'));
    expect(wordPressBox()).toBeNull();
    expect(screen.queryByText(/WordPress\.org/)).toBeNull();
    expect(actions()).toEqual([
      ['Cancelar', true],
      ['Checkout', false],
    ]);
  });

  it('from a project on the plugin server: prefilled, the box ticked, never a password', () => {
    draw({ initialUrl: 'https://plugins.svn.wordpress.org/mi-plugin', initialDir: '/w/p', initialUsername: 'ana' });
    expect(field.url()).toHaveValue('https://plugins.svn.wordpress.org/mi-plugin');
    expect(field.dir()).toHaveValue('/w/p');
    expect(field.user()).toHaveValue('ana');
    expect(field.password()).toHaveAttribute('type', 'password');
    expect(field.password()).toHaveAttribute('autocomplete', 'off');
    expect(field.password()).toHaveValue('');
    const box = wordPressBox()!;
    expect(box).toBeChecked();
    expect(box.closest('label')).toHaveTextContent(
      /^Repositorio de WordPress\.org: bajar solo trunk y assets \(tags\/ tiene una copia por versión publicada\)$/,
    );
    expect(screen.getByText('(tags/ tiene una copia por versión publicada)')).toHaveClass('muted');
    expect(screen.getByRole('button', { name: 'Checkout' })).toBeEnabled();
  });

  it('while busy: Cancelar disabled and the button reads "Descargando…"', () => {
    draw({ busy: true, initialUrl: 'svn://h/r', initialDir: '/w' });
    expect(actions()).toEqual([
      ['Cancelar', false],
      ['Descargando…', false],
    ]);
  });

  it('initial values from a hand-edited project that are not texts draw as texts', () => {
    draw({ initialUrl: null as unknown as string, initialDir: 42 as unknown as string });
    expect(field.dir()).toHaveValue('42');
    expect(field.url()).toHaveValue('');
  });
});

describe('what the main view does with it', () => {
  let fake: FakeIpc;
  beforeEach(() => {
    fake = installFakeIpc();
  });

  // Runs the dialog's request through the main store's checkout handler and answers every call.
  async function run(patch: Partial<CheckoutFields>) {
    const store = createMainStore({ storage: memoryStore(), applyTheme() {}, startUpdateCheck() {}, reload() {} });
    store.checkoutProjects.openCheckout();
    const r = checkoutRequest(fields(patch));
    const done = store.checkoutProjects.checkout(r.url, r.dir, r.username, r.password, r.wordpressLayout);
    for (let i = 0; i < 8; i++) {
      await settle();
      for (const call of fake.pending()) {
        if (call.name === 'svn_status') call.resolve([]);
        else if (call.name === 'svn_info') call.resolve({ url: r.url, revision: '1', root: r.url });
        else call.resolve(call.name === 'svn_set_credentials' ? null : 'ok');
      }
    }
    await done;
    return { store, calls: fake.calls.filter((c) => !['svn_status', 'svn_info'].includes(c.name)).map((c) => [c.name, c.args]) };
  }

  it('the plugin server typed with blanks and capitals: depth immediates, then trunk and assets deepened', async () => {
    const { calls, store } = await run({ url: ' HTTPS://PLUGINS.svn.wordpress.org/mi-plugin ', dir: 'C:\\wp\\mi-plugin' });
    expect(calls).toEqual([
      ['svn_checkout', { url: 'HTTPS://PLUGINS.svn.wordpress.org/mi-plugin', dir: 'C:\\wp\\mi-plugin', depth: 'immediates' }],
      ['svn_set_depth', { path: 'C:\\wp\\mi-plugin/trunk', depth: 'infinity' }],
      ['svn_set_depth', { path: 'C:\\wp\\mi-plugin/assets', depth: 'infinity' }],
    ]);
    expect(store.getState()).toMatchObject({ checkoutOpen: false, wcPath: 'C:\\wp\\mi-plugin', busy: false, hasCredentials: false });
  });

  it('another server with the box left ticked: one checkout without depth', async () => {
    const { calls } = await run({ url: 'https://svn.example.com/mi-plugin', wordpressLayout: true });
    expect(calls).toEqual([['svn_checkout', { url: 'https://svn.example.com/mi-plugin', dir: '/w/x' }]]);
  });

  it('a user name of blanks without a password is stored as typed with an empty password, before the checkout', async () => {
    const { calls, store } = await run({ username: '  ' });
    expect(calls).toEqual([
      ['svn_set_credentials', { username: '  ', password: '', server: 'svn://h:3690' }],
      ['svn_checkout', { url: 'svn://h/r', dir: '/w/x' }],
    ]);
    expect(store.getState().hasCredentials).toBe(true);
  });

  it('credentials never travel in svn_checkout itself', async () => {
    const { calls } = await run({ username: 'ana', password: ' s3 cr3t ' });
    // The pair is for the checkout's server only.
    expect(calls[0]).toEqual(['svn_set_credentials', { username: 'ana', password: ' s3 cr3t ', server: 'svn://h:3690' }]);
    expect(calls[1]).toEqual(['svn_checkout', { url: 'svn://h/r', dir: '/w/x' }]);
  });
});
