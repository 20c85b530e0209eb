// The WordPress release panel (content of the "WordPress" tab).
//
// Elements for tests, by class (texts are the visible labels):
//   screens: "wp-wide" section "Copia de trabajo" (no plugin root); "wp-wide wp-empty" section
//     "Origen" with the primary button "Elegir carpeta…"; otherwise the column "wp-mode".
//   bar: ".wp-bar" with three ".wp-bar-item" (".wp-bar-label" + code, full value as title) and the
//     buttons "Revisar"/"Revisando…" and "Cambiar…".
//   banner: ".wp-mode > .banner.error" (the panel's own; no click closes it).
//   sub-tabs: ".wp-mode > .tabs" buttons "Publicar" and "Cambios (<n>)", the shown one ".on".
//   "Publicar": ".wp-panel > .wp-grid > section" in order Versión, Comprobaciones, Qué se va a
//     publicar, Credenciales, Publicar; the tag field is "input.wp-tag"; lines ".wp-check" with
//     ".wp-ok", ".wp-warn" or ".wp-blocking"; findings "ul.wp-checks > li"; facts "dl.wp-facts";
//     shipped files "ul.wp-files"; the publish button "button.primary.wp-publish"; the log
//     "ol.wp-steps > li"; info bubbles ".wp-info" (".wp-info-dot", ".wp-info-bubble").
//   "Cambios": ".split > .left" with ".status-list > li" (".badge", ".path", ".active"), and the
//     file diff view in ".split > .right".
import { useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { createPanelStore, type PanelInputs, type PanelStore, type PanelView } from './panelStore';
import { publisher } from './publisherInstance';
import {
  assetsFact,
  isTagRejected,
  localTagNote,
  planSize,
  publishLabel,
  ROOT_EXAMPLE,
  shownTag,
  tagFact,
  tagOnServer,
  trunkFact,
} from './rules';
import { TrunkChangesView } from './TrunkChangesView';
import { liveBridge } from './wpBridge';

export function WordPressPanel(inputs: PanelInputs) {
  const [store] = useState(() => createPanelStore({ bridge: liveBridge, publisher }, inputs));
  useEffect(() => {
    store.start();
    return () => store.dispose();
  }, [store]);
  useEffect(() => {
    store.setInputs(inputs);
  }, [store, inputs.wc, inputs.wcUrl, inputs.hasCreds, inputs.credsVersion, inputs.source]); // eslint-disable-line react-hooks/exhaustive-deps
  const view = useSyncExternalStore(store.subscribe, store.getView, store.getView);
  return <PanelScreen view={view} store={store} />;
}

export function PanelScreen({ view, store }: { view: PanelView; store: PanelStore }) {
  if (view.pluginRoot === null) return <NoPluginRoot wcUrl={view.inputs.wcUrl} />;
  if (view.inputs.source === '') return <NoSource wc={view.inputs.wc} store={store} />;
  return <PanelProper view={view} store={store} />;
}

function NoPluginRoot({ wcUrl }: { wcUrl: string }) {
  return (
    <div className="wp-panel">
      <div className="wp-grid">
        <section className="wp-wide">
          <h3>Copia de trabajo</h3>
          <p className="wp-check wp-blocking">Esta copia de trabajo apunta a {wcUrl === '' ? 'una URL desconocida' : wcUrl}.</p>
          <p className="wp-body">
            Publicar necesita la raíz del plugin: la carpeta que contiene <code>trunk</code>, <code>tags</code> y{' '}
            <code>assets</code>. Haz checkout de <code>{ROOT_EXAMPLE}</code>, no de su <code>trunk</code>.
          </p>
        </section>
      </div>
    </div>
  );
}

function NoSource({ wc, store }: { wc: string; store: PanelStore }) {
  return (
    <div className="wp-panel">
      <div className="wp-grid">
        <section className="wp-wide wp-empty">
          <h3>Origen</h3>
          <p className="wp-body">
            Elige la carpeta donde <b>desarrollas</b> el plugin. Da igual de dónde venga: un repositorio git, una carpeta
            suelta o la salida de un build. Velmo solo lee ficheros de ahí, no ejecuta git ni toca su historia.
          </p>
          <p className="wp-body">
            No es la copia de trabajo de SVN. Esa ya la tienes abierta en <code>{wc}</code>, y es a donde va todo esto.
          </p>
          <button className="primary" onClick={() => void store.chooseSource()}>
            Elegir carpeta…
          </button>
        </section>
      </div>
    </div>
  );
}

function BarItem({ label, value, title }: { label: string; value: string; title: string }) {
  return (
    <div className="wp-bar-item" title={title}>
      <span className="wp-bar-label">{label}</span>
      <code>{value}</code>
    </div>
  );
}

function PanelProper({ view, store }: { view: PanelView; store: PanelStore }) {
  const tagShown = shownTag(view.tag);
  return (
    <div className="wp-mode">
      <div className="wp-bar">
        <BarItem label="Origen" value={view.inputs.source} title={view.inputs.source} />
        <BarItem label="SVN" value={view.trunkPath} title={view.trunkPath} />
        <BarItem label="WordPress" value={`tags/${tagShown}`} title={`${view.pluginRoot}/tags/${tagShown}`} />
        <button className="wp-review" disabled={view.inspecting} onClick={() => store.review()}>
          {view.inspecting ? 'Revisando…' : 'Revisar'}
        </button>
        <button className="wp-change-source" onClick={() => void store.chooseSource()}>
          Cambiar…
        </button>
      </div>
      {view.panelError !== null && <div className="banner error">{view.panelError}</div>}
      <nav className="tabs">
        <button className={view.subTab === 'publish' ? 'on' : ''} onClick={() => store.selectSubTab('publish')}>
          Publicar
        </button>
        <button className={view.subTab === 'changes' ? 'on' : ''} onClick={() => store.selectSubTab('changes')}>
          Cambios ({planSize(view.plan)})
        </button>
      </nav>
      {view.subTab === 'changes' ? (
        <TrunkChangesView
          plan={view.plan}
          selectedPath={view.selectedPath}
          trunkText={view.trunkText}
          sourceText={view.sourceText}
          diffNotice={view.diffNotice}
          diffNote={view.diffNote}
          diffLoading={view.diffLoading}
          onSelect={(path, list) => void store.selectPlanRow(path, list)}
        />
      ) : (
        <div className="wp-panel">
          <div className="wp-grid">{view.inspection !== null && <Sections view={view} store={store} />}</div>
        </div>
      )}
    </div>
  );
}

function Info({ title, children }: { title: string; children: ReactNode }) {
  return (
    <span className="wp-info">
      <button type="button" className="wp-info-dot" aria-label={title}>
        i
      </button>
      <span className="wp-info-bubble" role="tooltip">
        <b>{title}</b>
        {children}
      </span>
    </span>
  );
}

function Facts({ rows }: { rows: [ReactNode, ReactNode][] }) {
  return (
    <dl className="wp-facts">
      {rows.map(([label, value], i) => [<dt key={`t${i}`}>{label}</dt>, <dd key={`d${i}`}>{value}</dd>])}
    </dl>
  );
}

const orDash = (text: string) => (text === '' ? '—' : text);

function Sections({ view, store }: { view: PanelView; store: PanelStore }) {
  const inspection = view.inspection!;
  const { tag, pluginRoot } = view;
  const onServer = tagOnServer(view.serverTags, tag);
  const note = localTagNote(view.localTagStatus);
  const fileCount = inspection.shipped_files.length;
  return (
    <>
      <section className="wp-version">
        <h3>
          Versión
          <Info title="Qué mira Velmo aquí">
            El <code>Stable tag</code> del <code>readme.txt</code>, la <code>Version</code> de la cabecera PHP y el tag
            que vas a crear tienen que decir lo mismo. Si no coinciden, WordPress.org sirve la versión equivocada y no
            avisa a nadie.
          </Info>
        </h3>
        <Facts
          rows={[
            ['Plugin', orDash(inspection.plugin_name)],
            [`Cabecera (${inspection.main_file === '' ? 'sin fichero principal' : inspection.main_file})`, orDash(inspection.header_version)],
            ['Stable tag (readme)', orDash(inspection.stable_tag)],
            ['Requires at least', orDash(inspection.requires_at_least)],
            ['Tested up to', orDash(inspection.tested_up_to)],
          ]}
        />
        <label>
          Tag a crear
          <input
            className="wp-tag"
            value={view.tagText}
            placeholder="1.4.0"
            onChange={(event) => store.setTagText(event.target.value)}
          />
        </label>
        {isTagRejected(tag) && <p className="wp-check wp-blocking">Etiqueta rechazada: {tag}</p>}
        {onServer && <p className="wp-check wp-blocking">tags/{tag} ya existe en el repositorio.</p>}
        {view.tagsError !== null && (
          <p className="wp-check wp-warn">
            No se pudo leer {pluginRoot}/tags, así que no puedo comprobar si el tag ya existe: {view.tagsError}
          </p>
        )}
      </section>

      <section className="wp-findings">
        <h3>Comprobaciones</h3>
        {inspection.warnings.length === 0 && !onServer ? (
          <p className="wp-check wp-ok">Todo listo para publicar.</p>
        ) : (
          <ul className="wp-checks">
            {inspection.warnings.map((warning, i) => (
              <li key={i} className={warning.blocking ? 'wp-blocking' : 'wp-warn'}>
                <b>{warning.blocking ? 'Bloquea' : 'Aviso'}</b> <span>{warning.detail}</span>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section className="wp-shipping">
        <h3>
          Qué se va a publicar
          <Info title="Qué ficheros viajan">
            <code>.git</code>, <code>.github</code> y <code>.wordpress-org</code> nunca viajan a <code>trunk</code>. Lo
            demás lo decide tu <code>.distignore</code>. El tag no se sube: se copia en el servidor desde{' '}
            <code>trunk</code> ya commiteado.
          </Info>
        </h3>
        <Facts
          rows={[
            ['trunk', trunkFact(view.plan)],
            [
              `tags/${shownTag(tag)}`,
              <>
                {tagFact(view.serverTags, tag, pluginRoot ?? '')}
                {note !== null && (
                  <>
                    {' · '}
                    <span className="wp-note">{note}</span>
                  </>
                )}
              </>,
            ],
            ['assets', assetsFact(view.assetChangeCount, view.assetsPath, inspection.assets.length)],
          ]}
        />
        <button className="wp-files-toggle" onClick={() => store.toggleFiles()}>
          {view.showFiles ? `Ocultar los ${fileCount} ficheros` : `Ver los ${fileCount} ficheros`}
        </button>
        {view.showFiles && (
          <ul className="wp-files">
            {inspection.shipped_files.map((path) => (
              <li key={`f:${path}`}>{path}</li>
            ))}
            {inspection.assets.map((name) => (
              <li key={`a:${name}`}>assets/{name}</li>
            ))}
          </ul>
        )}
      </section>

      <section className="wp-credentials">
        <h3>
          Credenciales
          <Info title="De dónde salen">
            Son las de tu cuenta de WordPress.org, las mismas con las que commiteas por línea de comandos. Velmo no tiene
            almacén propio: las guarda <code>svn</code>, en el llavero del sistema si hay uno; si no, según su
            configuración, la contraseña en claro en ~/.subversion/auth o solo el usuario. Se gestionan desde el Llavero
            del menú.
          </Info>
        </h3>
        {view.storedUser !== null ? (
          <p className="wp-check wp-ok">
            Guardadas por <code>svn</code> como <b>{view.storedUser}</b>.
          </p>
        ) : view.inputs.hasCreds ? (
          <p className="wp-check wp-ok">
            Hay credenciales cargadas en esta sesión. Se guardarán en el llavero tras el primer commit correcto.
          </p>
        ) : (
          <p className="wp-check wp-warn">No hay credenciales para este repositorio. El commit fallará.</p>
        )}
        <button className="wp-keychain" onClick={() => view.inputs.onCredentials()}>
          Abrir llavero…
        </button>
      </section>

      <section className="wp-publish-section">
        <h3>
          Publicar
          <Info title="Qué pasa al pulsar">
            En este orden: copiar el origen sobre <code>trunk</code>, <code>add</code> y <code>delete</code> de lo que
            cambie, commit de <code>trunk</code>, crear el tag por copia en servidor, retirar la copia local del tag si la
            hubiera y commitear lo que hayas cambiado en <code>assets</code>. Si algo falla a medias, lo ya commiteado se
            queda hecho y volver a darle no lo repite.
          </Info>
        </h3>
        <button className="primary wp-publish" disabled={!view.canPublish} onClick={() => void store.publish()}>
          {publishLabel(view.publishing, tag)}
        </button>
        {view.publishLog.length > 0 && (
          <ol className="wp-steps">
            {view.publishLog.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ol>
        )}
      </section>
    </>
  );
}
