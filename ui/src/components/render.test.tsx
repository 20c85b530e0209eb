import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { MainScreen } from '../App';
import { createMainStore, initialState, type MainState } from '../app/mainStore';
import { memoryStore } from '../app/storage';
import { CredentialsPrompt } from './CredentialsPrompt';
import { MissingSvn } from './MissingSvn';

const store = createMainStore({ storage: memoryStore(), applyTheme() {}, startUpdateCheck() {}, reload() {} });
const base = initialState(memoryStore());
const draw = (patch: Partial<MainState>) =>
  renderToStaticMarkup(<MainScreen state={{ ...base, ...patch }} store={store} />);

const HOSTILE = '<img src=x onerror="alert(1)"><b>bold</b>';

describe('outside texts are drawn as text', () => {
  it('paths, URLs, banner texts and svn errors never become markup', () => {
    const html = draw({
      wcPath: `/tmp/${HOSTILE}`,
      wcInfo: { url: `file:///r/${HOSTILE}`, revision: '3', root: 'file:///r' },
      bannerText: `svn: E1: ${HOSTILE}`,
    });
    expect(html).not.toContain('<img');
    expect(html).not.toContain('<b>bold');
    expect(html).toContain('&lt;img src=x onerror=&quot;alert(1)&quot;&gt;');
    const missing = renderToStaticMarkup(<MissingSvn error={HOSTILE} store={store} />);
    expect(missing).not.toContain('<img');
  });

  it('no source file injects HTML', () => {
    const offenders: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) walk(path);
        else if (/\.(ts|tsx)$/.test(name) && !name.endsWith('.test.tsx')) {
          if (/dangerouslySetInnerHTML|\.innerHTML|outerHTML|insertAdjacentHTML/.test(readFileSync(path, 'utf8'))) {
            offenders.push(path);
          }
        }
      }
    };
    walk(join(__dirname, '..'));
    expect(offenders).toEqual([]);
  });
});

describe('frame', () => {
  const tabsOf = (html: string) => [...html.matchAll(/<nav class="tabs">(.*?)<\/nav>/g)].map((m) => m[1]);

  it('without a working copy: no tabs, the empty state, Update and Refresh disabled', () => {
    const html = draw({});
    expect(tabsOf(html)).toEqual([]);
    expect(html).toContain('Ninguna working copy abierta');
    expect(html).toContain('<p class="muted">Abre una working copy de SVN para empezar.</p>');
    expect(html).toMatch(/title="Update" disabled=""/);
    expect(html).toMatch(/title="Refrescar" disabled=""/);
    expect(html).not.toMatch(/title="Abrir…" disabled/);
    expect(html).not.toContain('repo-line');
  });

  it('without a working copy the menu offers only projects, keychain and export', () => {
    const html = draw({ menuOpen: true });
    const menu = html.slice(html.indexOf('menu-pop'));
    const enabled = [...menu.matchAll(/<button role="menuitem">([^<]*)<\/button>/g)].map((m) => m[1]);
    expect(enabled).toEqual(['Proyectos…', 'Llavero…', 'Export…']);
    expect(html).toContain('<button class="icon-btn on" title="Más acciones">');
  });

  it.each([
    ['a plain repository', 'file:///repo', 4],
    ['the plugin directory', 'https://plugins.svn.wordpress.org/mi-plugin', 5],
    ['a host that only starts like it', 'https://plugins.svn.wordpress.org.example.com/x', 4],
  ])('%s shows %i tabs', (_l, root, count) => {
    const html = draw({
      wcPath: '/wc',
      wcInfo: { url: `${root}/trunk`, revision: '12', root },
      isWordPressRepo: root.startsWith('https://plugins.svn.wordpress.org/'),
      statusItems: [1, 2, 3, 4, 5].map((n) => ({ path: `/wc/${n}`, status: n < 4 ? 'modified' : 'unversioned', revision: null })),
    });
    const buttons = tabsOf(html)[0].match(/<button/g) ?? [];
    expect(buttons).toHaveLength(count);
    expect(html).toContain('<button class="on">Cambios (5)</button>');
    expect(html).toContain(`<div class="repo-line muted">${root}/trunk · r12</div>`);
  });

  it('while busy only More actions, Settings and About stay enabled in the header', () => {
    const html = draw({ wcPath: '/wc', busy: true, menuOpen: true });
    for (const t of ['Abrir…', 'Checkout…', 'Update', 'Refrescar']) expect(html).toContain(`title="${t}" disabled=""`);
    for (const t of ['Más acciones', 'Ajustes', 'Acerca de']) expect(html).not.toContain(`title="${t}" disabled`);
    const menu = html.slice(html.indexOf('menu-pop'));
    const enabled = [...menu.matchAll(/<button role="menuitem">([^<]*)<\/button>/g)].map((m) => m[1]);
    expect(enabled).toEqual(['Proyectos…', 'Llavero…', 'Propiedades de la raíz…']);
  });

  it('the loading bar runs while anything loads', () => {
    expect(draw({ loading: true })).toContain('class="loading-bar on" role="progressbar"');
    expect(draw({})).toContain('class="loading-bar" role="progressbar"');
  });
});

describe('credentials prompt', () => {
  const prompt = (initialUser: string, busy: boolean) =>
    renderToStaticMarkup(
      <CredentialsPrompt url="svn://127.0.0.1:3690" busy={busy} initialUser={initialUser} onClose={() => {}} onSubmit={() => {}} />,
    );
  const buttons = (html: string) => [...html.matchAll(/<button([^>]*)>([^<]*)<\/button>/g)].map((m) => [m[2], m[1].includes('disabled')]);

  it.each([
    ['', false, [['Cancelar', false], ['Entrar', true]]],
    ['   ', false, [['Cancelar', false], ['Entrar', true]]],
    [' ana ', false, [['Cancelar', false], ['Entrar', false]]],
    ['ana', true, [['Cancelar', true], ['Verificando…', true]]],
  ])('user %j, busy %s', (user, busy, expected) => {
    const html = prompt(user, busy);
    expect(buttons(html)).toEqual(expected);
    expect(html).toContain('<h2>Autenticación</h2>');
    expect(html).toContain('<div class="repo-line muted" title="svn://127.0.0.1:3690">svn://127.0.0.1:3690</div>');
    expect(html).toContain(`value="${user}"`);
    expect(html).toMatch(/type="password" value=""/);
  });
});
