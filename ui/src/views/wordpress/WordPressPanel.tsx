// The WordPress release panel (content of the "WordPress" tab).
//
// Elements for tests, by class (texts are the visible labels):
//   screens: "wp-wide" section "Copia de trabajo" (no plugin root); "wp-wide wp-empty" section
//     "Origen" with the primary button "Elegir carpeta…"; otherwise the column "wp-mode".
//   bar: ".wp-bar" with three ".wp-bar-item" (".wp-bar-label" + ".wp-bar-value > code", full value
//     as title) and the buttons "Revisar"/"Revisando…" and "Cambiar…".
//   banner: ".wp-mode > .banner.error" (the panel's own; no click closes it).
//   sub-tabs: ".wp-mode > .tabs" buttons "Publicar" and "Cambios (<n>)", the shown one ".on".
//   "Publicar": ".wp-panel > .wp-grid > section" in order Versión, Comprobaciones, Qué se va a
//     publicar, Credenciales, Publicar; the tag field is "input.wp-tag"; lines ".wp-check" with
//     ".wp-ok", ".wp-warn" or ".wp-blocking"; findings "ul.wp-checks > li"; facts "dl.wp-facts";
//     shipped files "ul.wp-files"; the publish button "button.primary.wp-publish"; the log
//     "ol.wp-steps > li"; info bubbles ".wp-info" (".wp-info-dot", ".wp-info-bubble").
//   "Cambios": ".split > .left" with ".status-list > li" (".badge", ".path", ".active"), and the
//     file diff view in ".split > .right".
import { useEffect, useState, useSyncExternalStore } from 'react';
import { Sections } from './PanelSections';
import { createPanelStore, type PanelInputs, type PanelStore, type PanelView } from './panelStore';
import { publisher } from './publisherInstance';
import { planSize, ROOT_EXAMPLE, shownTag } from './rules';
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
      {/* Cut at its start when too long, so the plugin's folder and trunk stay in sight. */}
      <span className="wp-bar-value">
        <code>{value}</code>
      </span>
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
