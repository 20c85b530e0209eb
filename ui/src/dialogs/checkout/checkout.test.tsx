import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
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
    renderToStaticMarkup(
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

  it('empty: the fields, texts and a disabled Checkout; no WordPress box', () => {
    const html = draw();
    expect(html).toContain('<div class="modal-overlay"><div class="modal" role="dialog"><h2>Checkout</h2>');
    expect(html).toContain('URL del repositorio<input type="text" autofocus="" placeholder="https://… o svn://… o file:///…" value=""/>');
    expect(html).toContain('Carpeta destino<div class="row"><input type="text" placeholder="C:\\…" value=""/><button type="button">Elegir…</button></div>');
    expect(html).toContain('<label class="grow">Usuario (opcional)<input type="text" value=""/></label>');
    expect(html).toContain('<label class="grow">Contraseña<input type="password" autoComplete="off" value=""/></label>');
    expect(html).not.toContain('WordPress.org');
    expect(html).toContain('<div class="modal-actions"><button>Cancelar</button><button class="primary" disabled="">Checkout</button></div>');
  });

  it('from a project on the plugin server: prefilled, the box ticked, never a password', () => {
    const html = draw({ initialUrl: 'https://plugins.svn.wordpress.org/mi-plugin', initialDir: '/w/p', initialUsername: 'ana' });
    expect(html).toContain('value="https://plugins.svn.wordpress.org/mi-plugin"');
    expect(html).toContain('value="/w/p"');
    expect(html).toContain('Usuario (opcional)<input type="text" value="ana"/>');
    expect(html).toContain('<input type="password" autoComplete="off" value=""/>');
    expect(html).toContain(
      '<label class="check"><input type="checkbox" checked=""/>Repositorio de WordPress.org: bajar solo trunk y assets' +
        '<span class="muted"> (tags/ tiene una copia por versión publicada)</span></label>',
    );
    expect(html).toContain('<button class="primary">Checkout</button>');
  });

  it('while busy: Cancelar disabled and the button reads "Descargando…"', () => {
    const html = draw({ busy: true, initialUrl: 'svn://h/r', initialDir: '/w' });
    expect(html).toContain('<button disabled="">Cancelar</button><button class="primary" disabled="">Descargando…</button>');
  });

  it('initial values from a hand-edited project that are not texts draw as texts', () => {
    const html = draw({ initialUrl: null as unknown as string, initialDir: 42 as unknown as string });
    expect(html).toContain('value="42"');
  });
});
