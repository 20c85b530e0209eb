// The release panel's pure rules: which working copies are plugin roots, what a tag may be, the
// facts and notes the panel shows, and when the publish button may be pressed.
import type { PluginInspection, SyncPlan } from '../../bridge/types';

// Subversion hosts of the plugin and theme directories.
export const PLUGIN_SVN_HOST = 'plugins.svn.wordpress.org';
export const ROOT_EXAMPLE = `https://${PLUGIN_SVN_HOST}/tu-plugin`;

const PLUGIN_ROOT = /^https?:\/\/(plugins\.svn\.wordpress\.org|themes\.svn\.wordpress\.org)\/[^/]+$/i;

export const stripTrailingSlashes = (text: string) => text.replace(/\/+$/, '');

// The plugin's own folder on a directory host (trunk, a tag or the bare host are not), trailing
// slashes removed and letters kept as written; null for anything else.
export function pluginRootOf(wcUrl: string): string | null {
  const root = stripTrailingSlashes(wcUrl);
  return PLUGIN_ROOT.test(root) ? root : null;
}

// The tag names a folder under tags/: a separator or a leading dot would put the copy inside
// another tag (or beside tags/), so such a tag is never published. svn decodes percent escapes in
// a URL ("1.0%2Fx" is tags/1.0/x), so a "%" is refused too.
export function isTagRejected(tag: string): boolean {
  return tag.startsWith('.') || /[/\\:%]/.test(tag);
}

export const joinPath = (base: string, name: string) => `${base}/${name}`;
export const trunkPathOf = (wc: string) => joinPath(wc, 'trunk');
export const assetsPathOf = (wc: string) => joinPath(wc, 'assets');
export const localTagPathOf = (wc: string, tag: string) => `${wc}/tags/${tag}`;

export const planSize = (plan: SyncPlan | null) =>
  plan === null ? 0 : plan.added.length + plan.modified.length + plan.deleted.length;

export const tagOnServer = (serverTags: string[] | null, tag: string) =>
  serverTags !== null && serverTags.includes(tag);

export const blockingFindings = (inspection: PluginInspection | null) =>
  inspection === null ? [] : inspection.warnings.filter((w) => w.blocking);

// Paths compared the way svn may echo them back: separators, trailing slashes and case ignored.
export const samePath = (a: string, b: string) => {
  const norm = (p: string) => stripTrailingSlashes(p.replace(/\\/g, '/')).toLowerCase();
  return norm(a) === norm(b);
};

const LOCAL_TAG_NOTES: Readonly<Record<string, string>> = {
  added: 'tienes una copia local sin commitear; se borrará al publicar, el tag lo crea el servidor',
  unversioned: 'tienes una carpeta local con ese nombre; se borrará al publicar, el tag lo crea el servidor',
  committed: 'también está bajado en tu copia local',
};

export const localTagNote = (status: string | null): string | null =>
  status !== null && Object.hasOwn(LOCAL_TAG_NOTES, status) ? LOCAL_TAG_NOTES[status] : null;

export const shownTag = (tag: string) => (tag === '' ? 'X.Y.Z' : tag);

export const serverChangedText = (paths: string[]) =>
  `trunk ha cambiado en el servidor desde tu última actualización: ${paths.join(', ')}. Actualiza y revisa antes de publicar.`;

// `serverChanges`: what the last run found on the server's trunk that the working copy lacks.
export function trunkFact(plan: SyncPlan | null, serverChanges: string[] | null = null): string {
  if (serverChanges !== null && serverChanges.length > 0) {
    return `el servidor tiene cambios que tu copia no: ${serverChanges.join(', ')} · actualiza y revisa antes de publicar`;
  }
  if (plan === null) return 'sin plan calculado';
  if (planSize(plan) === 0) return 'ya está al día';
  return `${plan.added.length} nuevos · ${plan.modified.length} modificados · ${plan.deleted.length} borrados`;
}

export function tagFact(serverTags: string[] | null, tag: string, pluginRoot: string): string {
  if (serverTags === null) return `no se ha podido leer ${pluginRoot}/tags, así que no sé si ya existe`;
  if (tagOnServer(serverTags, tag)) return 'ya existe en el repositorio, no se crea';
  return `se crea copiando trunk · ${serverTags.length} tags publicados`;
}

export function assetsFact(assetChangeCount: number | null, assetsPath: string, assetCount: number): string {
  if (assetChangeCount === null) return `no se pudo leer ${assetsPath}`;
  if (assetChangeCount === 0) return `sin cambios locales · ${assetCount} ficheros`;
  return `${assetChangeCount} cambios locales pendientes de commit · ${assetCount} ficheros`;
}

export const publishLabel = (publishing: boolean, tag: string) =>
  publishing ? 'Publicando…' : tag === '' ? 'Publicar' : `Publicar ${tag}`;

export interface InspectedFor {
  wc: string;
  pluginRoot: string | null;
  source: string;
  tag: string;
}

export interface PublishGate {
  pluginRoot: string | null;
  wc: string;
  source: string;
  tag: string;
  inspection: PluginInspection | null;
  plan: SyncPlan | null;
  serverTags: string[] | null;
  publishing: boolean;
  inspecting: boolean;
  // An inspection is waiting to start (the 250 ms pause after a change).
  inspectionPending: boolean;
  // Working copy, plugin root, source folder and tag the shown inspection was made for, and the
  // source of the shown plan.
  inspectedFor: InspectedFor | null;
  planSource: string | null;
}

// The publish button's rule. Besides the readiness checks it demands that the inspection and plan
// on screen belong to the working copy, folder and tag that would be published, and that the tag is a plain name.
export function canPublish(g: PublishGate): boolean {
  return (
    g.pluginRoot !== null &&
    g.inspection !== null &&
    g.plan !== null &&
    g.source !== '' &&
    g.tag !== '' &&
    !isTagRejected(g.tag) &&
    !tagOnServer(g.serverTags, g.tag) &&
    blockingFindings(g.inspection).length === 0 &&
    !g.publishing &&
    !g.inspecting &&
    !g.inspectionPending &&
    g.inspectedFor !== null &&
    g.inspectedFor.wc === g.wc &&
    g.inspectedFor.pluginRoot === g.pluginRoot &&
    g.inspectedFor.source === g.source &&
    g.inspectedFor.tag === g.tag &&
    g.planSource === g.source
  );
}
