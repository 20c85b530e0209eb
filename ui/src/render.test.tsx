// @vitest-environment jsdom
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { cleanup, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { MainScreen } from './App';
import { createMainStore, initialState, type MainState } from './app/mainStore';
import { memoryStore } from './app/storage';
import './testing/dom';
import { CredentialsPrompt } from './components/CredentialsPrompt';
import { MissingSvn } from './components/MissingSvn';

const store = createMainStore({ storage: memoryStore(), applyTheme() {}, startUpdateCheck() {}, reload() {} });
const base = initialState(memoryStore());
const draw = (patch: Partial<MainState>) => render(<MainScreen state={{ ...base, ...patch }} store={store} />);

const HOSTILE = '<img src=x onerror="alert(1)"><b>bold</b>';

describe('outside texts are drawn as text', () => {
  it('paths, URLs, banner texts and svn errors never become markup', () => {
    draw({
      wcPath: `/tmp/${HOSTILE}`,
      wcInfo: { url: `file:///r/${HOSTILE}`, revision: '3', root: 'file:///r' },
      bannerText: `svn: E1: ${HOSTILE}`,
    });
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.queryByText('bold')).toBeNull();
    expect(screen.getByText(`/tmp/${HOSTILE}`)).toBeVisible();
    const missing = render(<MissingSvn error={HOSTILE} store={store} />);
    expect(within(missing.container).queryByRole('img')).toBeNull();
    expect(within(missing.container).getByText(HOSTILE)).toBeVisible();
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
    walk(__dirname);
    expect(offenders).toEqual([]);
  });
});

describe('frame', () => {
  const tabs = () => within(screen.getByRole('navigation')).getAllByRole('button');
  const enabledMenuItems = () =>
    within(screen.getByRole('menu'))
      .getAllByRole('menuitem')
      .filter((item) => !(item as HTMLButtonElement).disabled)
      .map((item) => item.textContent);

  it('without a working copy: no tabs, the empty state, Update and Refresh disabled', () => {
    draw({});
    expect(screen.queryByRole('navigation')).toBeNull();
    expect(screen.getAllByText('Ninguna working copy abierta').length).toBeGreaterThan(0);
    expect(screen.getByText('Abre una working copy de SVN para empezar.')).toBeVisible();
    expect(screen.getByRole('button', { name: 'Update' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Refrescar' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Abrir…' })).toBeEnabled();
    expect(screen.queryByText(/ · r\d+$/)).toBeNull();
  });

  it('without a working copy the menu offers only projects, keychain and export', () => {
    draw({ menuOpen: true });
    expect(enabledMenuItems()).toEqual(['Proyectos…', 'Llavero…', 'Export…']);
    expect(screen.getByRole('button', { name: 'Más acciones' })).toHaveClass('on');
  });

  it.each([
    ['a plain repository', 'file:///repo', 4],
    ['the plugin directory', 'https://plugins.svn.wordpress.org/mi-plugin', 5],
    ['a host that only starts like it', 'https://plugins.svn.wordpress.org.example.com/x', 4],
  ])('%s shows %i tabs', (_l, root, count) => {
    draw({
      wcPath: '/wc',
      wcInfo: { url: `${root}/trunk`, revision: '12', root },
      isWordPressRepo: root.startsWith('https://plugins.svn.wordpress.org/'),
      statusItems: [1, 2, 3, 4, 5].map((n) => ({ path: `/wc/${n}`, status: n < 4 ? 'modified' : 'unversioned', revision: null })),
    });
    expect(tabs()).toHaveLength(count);
    expect(within(screen.getByRole('navigation')).getByRole('button', { name: 'Cambios (5)' })).toHaveClass('on');
    expect(screen.getByText(`${root}/trunk · r12`)).toBeVisible();
  });

  it('while busy only More actions, Settings and About stay enabled in the header', () => {
    draw({ wcPath: '/wc', busy: true, menuOpen: true });
    for (const t of ['Abrir…', 'Checkout…', 'Update', 'Refrescar']) expect(screen.getByRole('button', { name: t })).toBeDisabled();
    for (const t of ['Más acciones', 'Ajustes', 'Acerca de']) expect(screen.getByRole('button', { name: t })).toBeEnabled();
    expect(enabledMenuItems()).toEqual(['Proyectos…', 'Llavero…', 'Propiedades de la raíz…']);
  });

  it('the loading bar runs while anything loads', () => {
    draw({ loading: true });
    expect(screen.getByRole('progressbar')).toHaveClass('on');
    cleanup();
    draw({});
    expect(screen.getByRole('progressbar')).not.toHaveClass('on');
  });
});

describe('credentials prompt', () => {
  const prompt = (initialUser: string, busy: boolean) =>
    render(<CredentialsPrompt url="svn://127.0.0.1:3690" busy={busy} initialUser={initialUser} onClose={() => {}} onSubmit={() => {}} />);

  it.each([
    ['', false, [['Cancelar', false], ['Entrar', true]]],
    ['   ', false, [['Cancelar', false], ['Entrar', true]]],
    [' ana ', false, [['Cancelar', false], ['Entrar', false]]],
    ['ana', true, [['Cancelar', true], ['Verificando…', true]]],
  ])('user %j, busy %s', (user, busy, expected) => {
    prompt(user, busy);
    const dialog = screen.getByRole('dialog');
    const buttons = within(dialog).getAllByRole('button').map((b) => [b.textContent, (b as HTMLButtonElement).disabled]);
    expect(buttons).toEqual(expected);
    expect(within(dialog).getByRole('heading', { name: 'Autenticación' })).toBeVisible();
    expect(within(dialog).getByText('svn://127.0.0.1:3690')).toHaveAttribute('title', 'svn://127.0.0.1:3690');
    expect(within(dialog).getByLabelText('Usuario')).toHaveValue(user);
    const password = within(dialog).getByLabelText('Contraseña');
    expect(password).toHaveAttribute('type', 'password');
    expect(password).toHaveValue('');
  });
});
