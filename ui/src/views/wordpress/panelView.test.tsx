import { renderToStaticMarkup } from 'react-dom/server';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeWp, inspectionOf } from './fakeWpBridge';
import { createPanelStore, type PanelInputs, type PanelStore } from './panelStore';
import { createPublisher } from './publish';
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

const draw = (store: PanelStore) => renderToStaticMarkup(<PanelScreen view={store.getView()} store={store} />);
const text = (html: string) => html.replace(/<[^>]+>/g, '').replace(/&amp;/g, '&').replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>');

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
    const html = draw(await ready({ wcUrl }));
    expect(html).toContain('<section class="wp-wide"><h3>Copia de trabajo</h3>');
    expect(html).toContain(`<p class="wp-check wp-blocking">${line}</p>`);
    expect(text(html)).toContain(
      'Publicar necesita la raíz del plugin: la carpeta que contiene trunk, tags y assets. Haz checkout de https://plugins.svn.wordpress.org/tu-plugin, no de su trunk.',
    );
    expect(html).toContain('<code>https://plugins.svn.wordpress.org/tu-plugin</code>');
  });

  it('no source folder: the "Origen" screen with its button', async () => {
    const html = draw(await ready({ source: '' }));
    expect(html).toContain('<section class="wp-wide wp-empty"><h3>Origen</h3>');
    expect(text(html)).toContain('Elige la carpeta donde desarrollas el plugin. Da igual de dónde venga');
    expect(html).toContain('<b>desarrollas</b>');
    expect(html).toContain(`Esa ya la tienes abierta en <code>${WC}</code>, y es a donde va todo esto.`);
    expect(html).toContain('<button class="primary">Elegir carpeta…</button>');
    expect(fake.callsOf('wp_inspect')).toHaveLength(0);
  });
});

describe('the panel proper', () => {
  it('bar, sub-tabs, the five sections and an enabled button', async () => {
    const store = await ready();
    const html = draw(store);
    expect(html).toContain(`<div class="wp-bar-item" title="${SRC}"><span class="wp-bar-label">Origen</span><code>${SRC}</code></div>`);
    expect(html).toContain(`<div class="wp-bar-item" title="${WC}/trunk"><span class="wp-bar-label">SVN</span>`);
    expect(html).toContain(`<div class="wp-bar-item" title="${ROOT}/tags/1.0.0"><span class="wp-bar-label">WordPress</span><code>tags/1.0.0</code>`);
    expect(html).toContain('<button class="on">Publicar</button><button class="">Cambios (4)</button>');
    expect([...html.matchAll(/<section class="[^"]*"><h3>([^<]*)/g)].map((m) => m[1])).toEqual([
      'Versión',
      'Comprobaciones',
      'Qué se va a publicar',
      'Credenciales',
      'Publicar',
    ]);
    expect(html).toContain('<p class="wp-check wp-ok">Todo listo para publicar.</p>');
    expect(text(html)).toContain('Cabecera (mi-plugin.php)1.0.0');
    expect(text(html)).toContain('trunk2 nuevos · 1 modificados · 1 borrados');
    expect(text(html)).toContain('tags/1.0.0se crea copiando trunk · 1 tags publicados');
    expect(text(html)).toContain('assetssin cambios locales · 2 ficheros');
    expect(html).toContain('Guardadas por <code>svn</code> como <b>ana</b>.');
    expect(html).toContain('<button class="primary wp-publish">Publicar 1.0.0</button>');
    expect(html).toContain('<button class="wp-files-toggle">Ver los 3 ficheros</button>');
    expect(html).toContain('<button type="button" class="wp-info-dot" aria-label="Qué mira Velmo aquí">i</button>');
    expect(html.match(/role="tooltip"/g)).toHaveLength(4);
    expect(
      [...html.matchAll(/<span class="wp-info-bubble" role="tooltip"><b>([^<]*)<\/b>(.*?)<\/span><\/span>/g)].map((m) => [m[1], text(m[2])]),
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
    expect(draw(store)).toContain('<button class="wp-files-toggle">Ocultar los 3 ficheros</button>');
    expect(text(draw(store))).toContain('images/logo@2x.pngmi-plugin.phpreadme.txtassets/banner-772x250.pngassets/icon-128x128.png');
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
    let html = draw(store);
    expect(html).toContain(
      '<ul class="wp-checks"><li class="wp-blocking"><b>Bloquea</b> <span>No hay readme.txt en la raíz.</span></li><li class="wp-warn"><b>Aviso</b> <span>Sin .distignore viaja todo lo que haya en la carpeta.</span></li></ul>',
    );
    expect(text(html)).toContain('Cabecera (sin fichero principal)—');
    expect(html).toContain('<button class="primary wp-publish" disabled="">Publicar</button>');
    expect(html).toContain('<code>tags/X.Y.Z</code>');

    fake.inspection = inspectionOf();
    store.setTagText('0.9.0');
    await vi.advanceTimersByTimeAsync(250);
    await settle();
    html = draw(store);
    expect(html).toContain('<p class="wp-check wp-blocking">tags/0.9.0 ya existe en el repositorio.</p>');
    expect(html).not.toContain('Todo listo para publicar.');
    expect(html).toContain('<ul class="wp-checks"></ul>');
    expect(text(html)).toContain('ya existe en el repositorio, no se crea');
    expect(html).toContain('disabled="">Publicar 0.9.0</button>');

    store.setTagText('1.0/x');
    await vi.advanceTimersByTimeAsync(250);
    await settle();
    html = draw(store);
    expect(html).toContain('<p class="wp-check wp-blocking">Etiqueta rechazada: 1.0/x</p>');
    expect(html).toContain('disabled="">Publicar 1.0/x</button>');

    fake.failures.set('svn_list', 'svn: E170013: Unable to connect');
    store.review();
    await settle();
    html = draw(store);
    expect(html).toContain(
      `<p class="wp-check wp-warn">No se pudo leer ${ROOT}/tags, así que no puedo comprobar si el tag ya existe: svn: E170013: Unable to connect</p>`,
    );
    expect(text(html)).toContain(`no se ha podido leer ${ROOT}/tags, así que no sé si ya existe`);
  });

  it('local tag note, credentials lines and the log', async () => {
    fake.localTags.set(`${WC}/tags/1.0.0`, 'added');
    fake.authEntries = [];
    const store = await ready({ hasCreds: true });
    let html = draw(store);
    expect(html).toContain(
      ' · <span class="wp-note">tienes una copia local sin commitear; se borrará al publicar, el tag lo crea el servidor</span>',
    );
    expect(html).toContain('Hay credenciales cargadas en esta sesión. Se guardarán en el llavero tras el primer commit correcto.');
    await store.publish();
    html = draw(store);
    expect([...html.matchAll(/<li>([^<]*)<\/li>/g)].map((m) => m[1])).toEqual([
      'Sincronizado trunk: 2 nuevos, 1 modificados, 1 borrados.',
      'Commit de trunk hecho.',
      `svn copy → ${ROOT}/tags/1.0.0: Committed revision 12.`,
      'Tag tags/1.0.0 creado y comprobado en el repositorio.',
      'Retirada la copia local de tags/1.0.0; la buena está en el servidor.',
      'assets sin cambios locales que commitear.',
      'Publicado. WordPress.org tarda unos minutos en reflejarlo.',
    ]);
    expect(html).toContain('<ol class="wp-steps">');
    const none = await ready({ hasCreds: false });
    expect(draw(none)).toContain('<p class="wp-check wp-warn">No hay credenciales para este repositorio. El commit fallará.</p>');
  });

  it('the Cambios sub-tab: hint, rows A, M, D and the marked row', async () => {
    fake.failures.set('wp_inspect', 'No es una carpeta: /home/ana/src/mi-plugin');
    const failed = await ready();
    failed.selectSubTab('changes');
    let html = draw(failed);
    expect(html).toContain('<div class="banner error">No es una carpeta: /home/ana/src/mi-plugin</div>');
    expect(html).toContain('<p class="muted">Dale a Revisar para calcular los cambios.</p>');
    expect(html).toContain('Cambios (0)');

    fake.failures.clear();
    const store = await ready();
    store.selectSubTab('changes');
    await store.selectPlanRow('readme.txt', 'modified');
    html = draw(store);
    expect([...html.matchAll(/<li( class="active")? aria-posinset="\d" aria-setsize="4"><span class="badge ([^"]+)" title="([^"]+)">(.)<\/span><span class="path">([^<]+)/g)].map((m) => [m[4], m[2], m[3], m[5], Boolean(m[1])])).toEqual([
      ['A', 's-add', 'nuevo en el origen', 'images/logo@2x.png', false],
      ['A', 's-add', 'nuevo en el origen', 'mi-plugin.php', false],
      ['M', 's-mod', 'distinto en el origen', 'readme.txt', true],
      ['D', 's-del', 'ya no está en el origen', 'old.php', false],
    ]);
    expect(html).toContain('Sin contenido de texto (¿archivo binario?).');
    fake.pendingPlan = { added: [], modified: [], deleted: [] };
    store.review();
    await settle();
    html = draw(store);
    expect(html).toContain('<p class="muted">trunk ya está al día.</p>');
    expect(html).toContain('Selecciona un archivo para ver su diff.');
  });

  it('outside texts stay text', async () => {
    const hostile = '<img src=x onerror=alert(1)>';
    fake.inspection = inspectionOf({ plugin_name: hostile, warnings: [{ code: 'x', blocking: false, detail: hostile }] });
    const store = await ready({ source: `/src/${hostile}` });
    expect(draw(store)).not.toContain('<img');
  });
});
