// @vitest-environment jsdom
import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeWp, inspectionOf } from './fakeWpBridge';
import { createPanelStore, type PanelInputs, type PanelStore } from './panelStore';
import { createPublisher } from './publish';
import { textHolder } from '../../testing/dom';
import { PanelScreen } from './WordPressPanel';

const WC = '/home/ana/wp/mi-plugin';
const SRC = '/home/ana/src/mi-plugin';
const ROOT = 'https://plugins.svn.wordpress.org/mi-plugin';

let fake: FakeWp;

const inputs = (patch: Partial<PanelInputs> = {}): PanelInputs => ({
  wc: WC,
  wcUrl: ROOT,
  hasCreds: false,
  credsVersion: 0,
  source: SRC,
  onBusy() {},
  onCredentials() {},
  onSourceChange() {},
  ...patch,
});

const settle = async () => {
  for (let i = 0; i < 40; i++) await Promise.resolve();
};

async function ready(patch: Partial<PanelInputs> = {}): Promise<PanelStore> {
  const store = createPanelStore({ bridge: fake.bridge(), publisher: createPublisher(fake.bridge()) }, inputs(patch));
  store.start();
  await settle();
  for (let i = 0; i < 2; i++) {
    await vi.advanceTimersByTimeAsync(250);
    await settle();
  }
  return store;
}

// Draws the panel as it is now, in place of what was drawn before.
const draw = (store: PanelStore) => {
  cleanup();
  return render(<PanelScreen view={store.getView()} store={store} />);
};
const shownText = () => document.body.textContent ?? '';
// A section by the words of its heading (the heading also holds the info dot and its bubble).
const section = (title: string) => {
  const heading = screen.getAllByRole('heading', { level: 3 }).find((h) => h.firstChild?.textContent === title);
  if (!heading) throw new Error(`no section ${title}`);
  return heading.closest('section')!;
};
const headings = () => screen.getAllByRole('heading', { level: 3 }).map((h) => h.firstChild?.textContent);
const publishButton = () => within(section('Publicar')).getByRole('button', { name: /^Publicar/ });

beforeEach(() => {
  vi.useFakeTimers();
  fake = new FakeWp(WC);
});
afterEach(() => vi.useRealTimers());

describe('screens', () => {
  it.each([
    ['', 'Esta copia de trabajo apunta a una URL desconocida.'],
    [`${ROOT}/trunk`, `Esta copia de trabajo apunta a ${ROOT}/trunk.`],
  ])('no plugin root (%j): the "Copia de trabajo" screen', async (wcUrl, line) => {
    draw(await ready({ wcUrl }));
    expect(headings()).toEqual(['Copia de trabajo']);
    expect(screen.getByText(line)).toHaveClass('wp-check', 'wp-blocking');
    expect(shownText()).toContain(
      'Publicar necesita la raíz del plugin: la carpeta que contiene trunk, tags y assets. Haz checkout de https://plugins.svn.wordpress.org/tu-plugin, no de su trunk.',
    );
    expect(screen.getByText('https://plugins.svn.wordpress.org/tu-plugin').tagName).toBe('CODE');
  });

  it('no source folder: the "Origen" screen with its button', async () => {
    draw(await ready({ source: '' }));
    expect(headings()).toEqual(['Origen']);
    expect(shownText()).toContain('Elige la carpeta donde desarrollas el plugin. Da igual de dónde venga');
    expect(screen.getByText('desarrollas').tagName).toBe('B');
    const wcLine = screen.getByText(textHolder(`Esa ya la tienes abierta en ${WC}, y es a donde va todo esto.`));
    expect(within(wcLine).getByText(WC).tagName).toBe('CODE');
    expect(screen.getByRole('button', { name: 'Elegir carpeta…' })).toBeEnabled();
    expect(fake.callsOf('wp_inspect')).toHaveLength(0);
  });
});

describe('the panel proper', () => {
  it('bar, sub-tabs, the five sections and an enabled button', async () => {
    const store = await ready();
    draw(store);
    // The bar: each item a label and its value, the full path or URL as its tooltip.
    expect(screen.getByTitle(SRC)).toHaveTextContent(`Origen${SRC}`, { normalizeWhitespace: false });
    expect(within(screen.getByTitle(SRC)).getByText(SRC).tagName).toBe('CODE');
    expect(screen.getByTitle(`${WC}/trunk`).firstChild).toHaveTextContent(/^SVN$/);
    expect(screen.getByTitle(`${ROOT}/tags/1.0.0`)).toHaveTextContent('WordPresstags/1.0.0', { normalizeWhitespace: false });
    expect(within(screen.getByTitle(`${ROOT}/tags/1.0.0`)).getByText('tags/1.0.0').tagName).toBe('CODE');
    const subTabs = within(screen.getByRole('navigation')).getAllByRole('button');
    expect(subTabs.map((b) => [b.textContent, b.classList.contains('on')])).toEqual([
      ['Publicar', true],
      ['Cambios (4)', false],
    ]);
    expect(headings()).toEqual(['Versión', 'Comprobaciones', 'Qué se va a publicar', 'Credenciales', 'Publicar']);
    expect(screen.getByText('Todo listo para publicar.')).toHaveClass('wp-check', 'wp-ok');
    expect(shownText()).toContain('Cabecera (mi-plugin.php)1.0.0');
    expect(shownText()).toContain('trunk2 nuevos · 1 modificados · 1 borrados');
    expect(shownText()).toContain('tags/1.0.0se crea copiando trunk · 1 tags publicados');
    expect(shownText()).toContain('assetssin cambios locales · 2 ficheros');
    const stored = screen.getByText(textHolder('Guardadas por svn como ana.'));
    expect(stored).toHaveTextContent(/^Guardadas por svn como ana\.$/);
    expect(within(stored).getByText('svn').tagName).toBe('CODE');
    expect(within(stored).getByText('ana').tagName).toBe('B');
    expect(publishButton()).toHaveTextContent(/^Publicar 1\.0\.0$/);
    expect(publishButton()).toBeEnabled();
    expect(screen.getByRole('button', { name: 'Ver los 3 ficheros' })).toBeEnabled();
    const dot = screen.getByRole('button', { name: 'Qué mira Velmo aquí' });
    expect(dot).toHaveTextContent(/^i$/);
    expect(dot).toHaveAttribute('type', 'button');
    const bubbles = screen.getAllByRole('tooltip');
    expect(bubbles).toHaveLength(4);
    // Each bubble: its title in bold, then the explanation.
    expect(
      bubbles.map((bubble) => {
        const title = bubble.firstElementChild!;
        expect(title.tagName).toBe('B');
        return [title.textContent, bubble.textContent!.slice(title.textContent!.length)];
      }),
    ).toEqual([
      [
        'Qué mira Velmo aquí',
        'El Stable tag del readme.txt, la Version de la cabecera PHP y el tag que vas a crear tienen que decir lo mismo. Si no coinciden, WordPress.org sirve la versión equivocada y no avisa a nadie.',
      ],
      [
        'Qué ficheros viajan',
        '.git, .github y .wordpress-org nunca viajan a trunk. Lo demás lo decide tu .distignore. El tag no se sube: se copia en el servidor desde trunk ya commiteado.',
      ],
      [
        'De dónde salen',
        'Son las de tu cuenta de WordPress.org, las mismas con las que commiteas por línea de comandos. Velmo no tiene almacén propio: las guarda svn, en el llavero del sistema si hay uno; si no, según su configuración, la contraseña en claro en ~/.subversion/auth o solo el usuario. Se gestionan desde el Llavero del menú.',
      ],
      [
        'Qué pasa al pulsar',
        'En este orden: copiar el origen sobre trunk, add y delete de lo que cambie, commit de trunk, crear el tag por copia en servidor, retirar la copia local del tag si la hubiera y commitear lo que hayas cambiado en assets. Si algo falla a medias, lo ya commiteado se queda hecho y volver a darle no lo repite.',
      ],
    ]);
    store.toggleFiles();
    draw(store);
    expect(screen.getByRole('button', { name: 'Ocultar los 3 ficheros' })).toBeEnabled();
    expect(shownText()).toContain('images/logo@2x.pngmi-plugin.phpreadme.txtassets/banner-772x250.pngassets/icon-128x128.png');
  });

  it('findings, a tag on the server, a failed listing and a rejected tag', async () => {
    fake.inspection = inspectionOf({
      warnings: [
        { code: 'no_readme', blocking: true, detail: 'No hay readme.txt en la raíz.' },
        { code: 'no_distignore', blocking: false, detail: 'Sin .distignore viaja todo lo que haya en la carpeta.' },
      ],
      main_file: '',
      header_version: '',
    });
    const store = await ready();
    draw(store);
    const findings = () => within(section('Comprobaciones')).getByRole('list');
    expect(
      within(findings())
        .getAllByRole('listitem')
        .map((li) => [li.className, li.firstElementChild!.tagName, li.textContent]),
    ).toEqual([
      ['wp-blocking', 'B', 'Bloquea No hay readme.txt en la raíz.'],
      ['wp-warn', 'B', 'Aviso Sin .distignore viaja todo lo que haya en la carpeta.'],
    ]);
    expect(shownText()).toContain('Cabecera (sin fichero principal)—');
    expect(publishButton()).toHaveTextContent(/^Publicar$/);
    expect(publishButton()).toBeDisabled();
    expect(within(screen.getByTitle(`${ROOT}/tags/X.Y.Z`)).getByText('tags/X.Y.Z').tagName).toBe('CODE');

    fake.inspection = inspectionOf();
    store.setTagText('0.9.0');
    await vi.advanceTimersByTimeAsync(250);
    await settle();
    draw(store);
    expect(screen.getByText('tags/0.9.0 ya existe en el repositorio.')).toHaveClass('wp-check', 'wp-blocking');
    expect(screen.queryByText('Todo listo para publicar.')).toBeNull();
    expect(within(findings()).queryAllByRole('listitem')).toHaveLength(0);
    expect(shownText()).toContain('ya existe en el repositorio, no se crea');
    expect(screen.getByRole('button', { name: 'Publicar 0.9.0' })).toBeDisabled();

    store.setTagText('1.0/x');
    await vi.advanceTimersByTimeAsync(250);
    await settle();
    draw(store);
    expect(screen.getByText('Etiqueta rechazada: 1.0/x')).toHaveClass('wp-check', 'wp-blocking');
    expect(screen.getByRole('button', { name: 'Publicar 1.0/x' })).toBeDisabled();

    fake.failures.set('svn_list', 'svn: E170013: Unable to connect');
    store.review();
    await settle();
    draw(store);
    expect(
      screen.getByText(`No se pudo leer ${ROOT}/tags, así que no puedo comprobar si el tag ya existe: svn: E170013: Unable to connect`),
    ).toHaveClass('wp-check', 'wp-warn');
    expect(shownText()).toContain(`no se ha podido leer ${ROOT}/tags, así que no sé si ya existe`);
  });

  it('local tag note, credentials lines and the log', async () => {
    fake.localTags.set(`${WC}/tags/1.0.0`, 'added');
    fake.authEntries = [];
    const store = await ready({ hasCreds: true });
    draw(store);
    const note = screen.getByText('tienes una copia local sin commitear; se borrará al publicar, el tag lo crea el servidor');
    expect(note).toHaveClass('wp-note');
    expect(note.parentElement!.textContent!.endsWith(` · ${note.textContent}`)).toBe(true);
    expect(screen.getByText('Hay credenciales cargadas en esta sesión. Se guardarán en el llavero tras el primer commit correcto.')).toHaveClass(
      'wp-check',
      'wp-ok',
    );
    await store.publish();
    draw(store);
    const log = within(section('Publicar')).getByRole('list');
    expect(log.tagName).toBe('OL');
    expect(within(log).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      'Sincronizado trunk: 2 nuevos, 1 modificados, 1 borrados.',
      'Commit de trunk hecho.',
      `svn copy → ${ROOT}/tags/1.0.0: Committed revision 12.`,
      'Tag tags/1.0.0 creado y comprobado en el repositorio.',
      'Retirada la copia local de tags/1.0.0; la buena está en el servidor.',
      'assets sin cambios locales que commitear.',
      'Publicado. WordPress.org tarda unos minutos en reflejarlo.',
    ]);
    const none = await ready({ hasCreds: false });
    draw(none);
    expect(screen.getByText('No hay credenciales para este repositorio. El commit fallará.')).toHaveClass('wp-check', 'wp-warn');
  });

  it('svn kept the user name but not the password: the panel says the next commit will ask for it', async () => {
    fake.authEntries = [{ kind: 'svn.simple', realm: '<https://plugins.svn.wordpress.org:443> WP', cache: '', username: 'ana' }];
    draw(await ready());
    const line = screen.getByText(textHolder('svn guarda el usuario ana, pero no la contraseña: el próximo commit la pedirá.'));
    expect(line).toHaveClass('wp-check', 'wp-warn');
    expect(within(line).getByText('ana').tagName).toBe('B');
    expect(screen.queryByText(textHolder('Guardadas por svn como ana.'))).toBeNull();
  });

  it('the Cambios sub-tab: hint, rows A, M, D and the marked row', async () => {
    fake.failures.set('wp_inspect', 'No es una carpeta: /home/ana/src/mi-plugin');
    const failed = await ready();
    failed.selectSubTab('changes');
    draw(failed);
    expect(screen.getByText('No es una carpeta: /home/ana/src/mi-plugin')).toHaveClass('banner', 'error');
    expect(screen.getByText('Dale a Revisar para calcular los cambios.')).toBeVisible();
    expect(screen.getByRole('button', { name: 'Cambios (0)' })).toHaveClass('on');

    fake.failures.clear();
    const store = await ready();
    store.selectSubTab('changes');
    await store.selectPlanRow('readme.txt', 'modified');
    draw(store);
    const rows = within(screen.getByRole('list')).getAllByRole('listitem');
    for (const row of rows) expect(row).toHaveAttribute('aria-setsize', '4');
    expect(
      rows.map((row) => {
        const [badge, path] = row.children;
        return [badge.textContent, badge.className, badge.getAttribute('title'), path.textContent, row.classList.contains('active')];
      }),
    ).toEqual([
      ['A', 'badge s-add', 'nuevo en el origen', 'images/logo@2x.png', false],
      ['A', 'badge s-add', 'nuevo en el origen', 'mi-plugin.php', false],
      ['M', 'badge s-mod', 'distinto en el origen', 'readme.txt', true],
      ['D', 'badge s-del', 'ya no está en el origen', 'old.php', false],
    ]);
    expect(screen.getByText('Sin contenido de texto (¿archivo binario?).')).toBeVisible();
    fake.pendingPlan = { added: [], modified: [], deleted: [] };
    store.review();
    await settle();
    draw(store);
    expect(screen.getByText('trunk ya está al día.')).toBeVisible();
    expect(screen.getByText('Selecciona un archivo para ver su diff.')).toBeVisible();
  });

  it('outside texts stay text', async () => {
    const hostile = '<img src=x onerror=alert(1)>';
    fake.inspection = inspectionOf({ plugin_name: hostile, warnings: [{ code: 'x', blocking: false, detail: hostile }] });
    const store = await ready({ source: `/src/${hostile}` });
    draw(store);
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.getByTitle(`/src/${hostile}`)).toHaveTextContent(`Origen/src/${hostile}`);
  });
});
