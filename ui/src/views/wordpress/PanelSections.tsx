// The sections of the panel's "Publicar" sub-tab, one component each, in the order they are
// drawn: Versión, Comprobaciones, Qué se va a publicar, Credenciales, Publicar. Each is drawn
// only once an inspection is in (see PanelProper in WordPressPanel.tsx).
import type { ReactNode } from 'react';
import type { PluginInspection } from '../../bridge/types';
import type { PanelStore, PanelView } from './panelStore';
import {
  assetsFact,
  isTagRejected,
  localTagNote,
  publishLabel,
  shownTag,
  tagFact,
  tagOnServer,
  trunkFact,
} from './rules';

interface SectionProps {
  view: PanelView;
  store: PanelStore;
  inspection: PluginInspection;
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

export function Sections({ view, store }: { view: PanelView; store: PanelStore }) {
  const inspection = view.inspection!;
  return (
    <>
      <VersionSection view={view} store={store} inspection={inspection} />

      <FindingsSection view={view} store={store} inspection={inspection} />

      <ShippingSection view={view} store={store} inspection={inspection} />

      <CredentialsSection view={view} store={store} inspection={inspection} />

      <PublishSection view={view} store={store} inspection={inspection} />
    </>
  );
}

function VersionSection({ view, store, inspection }: SectionProps) {
  const { tag, pluginRoot } = view;
  const onServer = tagOnServer(view.serverTags, tag);
  return (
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
  );
}

function FindingsSection({ view, inspection }: SectionProps) {
  const onServer = tagOnServer(view.serverTags, view.tag);
  return (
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
  );
}

function ShippingSection({ view, store, inspection }: SectionProps) {
  const { tag, pluginRoot } = view;
  const note = localTagNote(view.localTagStatus);
  const fileCount = inspection.shipped_files.length;
  return (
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
          ['trunk', trunkFact(view.plan, view.serverChanges)],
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
  );
}

function CredentialsSection({ view }: SectionProps) {
  return (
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
      {view.storedUser !== null && view.storedPasswordKept ? (
        <p className="wp-check wp-ok">
          Guardadas por <code>svn</code> como <b>{view.storedUser}</b>.
        </p>
      ) : view.storedUser !== null && !view.inputs.hasCreds ? (
        <p className="wp-check wp-warn">
          <code>svn</code> guarda el usuario <b>{view.storedUser}</b>, pero no la contraseña: el próximo commit la
          pedirá.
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
  );
}

function PublishSection({ view, store }: SectionProps) {
  const { tag } = view;
  return (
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
  );
}
