// The publish sequence: sync trunk, commit it, create the tag by a server-side copy, verify it,
// retire a local copy of the tag folder, commit assets, plan again. Its running state lives here,
// outside any panel, so that leaving the tab and coming back cannot start a second run.
import type { ListEntry, RemoteStatusItem, ShownFile, SyncPlan } from '../../bridge/types';
import { errorText } from '../../bridge/ipc';
import { isAuthFailure } from '../../app/auth';
import { createStore } from '../../app/createStore';
import {
  assetsPathOf,
  isTagRejected,
  localTagPathOf,
  planSize,
  samePath,
  serverChangedText,
  stripTrailingSlashes,
  trunkPathOf,
} from './rules';
import type { WpBridge } from './wpBridge';

export const AUTH_LOG_LINE = 'WordPress.org rechazó las credenciales; el paso anterior no llegó a hacerse.';
export const AUTH_BANNER =
  'WordPress.org pide usuario y contraseña. Guárdalas en el Llavero y vuelve a darle a Publicar: los pasos ya hechos se detectan y no se repiten.';

// Everything a run uses, taken when the button is pressed.
export interface PublishRun {
  pluginRoot: string;
  source: string;
  wc: string;
  tag: string;
  localTagStatus: string | null;
  onBusy(flag: boolean): void;
  onCredentials(): void;
}

// The panel shown while a run goes on (if any) receives what the run learns.
export interface PublishSink {
  serverTagsSeen(run: PublishRun, names: string[]): void;
  localTagRemoved(run: PublishRun): void;
  planReplaced(run: PublishRun, plan: SyncPlan): void;
  failed(run: PublishRun, bannerText: string): void;
  started(run: PublishRun): void;
  // What the server's trunk holds that the working copy lacks (paths relative to trunk).
  serverChanged(run: PublishRun, paths: string[]): void;
  // The run is over, whatever its end: what it may have changed is read again.
  finished(run: PublishRun): void;
}

export interface PublisherState {
  publishing: boolean;
  log: string[];
}

// A stop decided by the sequence itself: its text goes to the banner as it is, never tested as
// an authentication failure (a tag or URL may well contain "forbidden").
class SequenceStop {
  constructor(readonly text: string) {}
}

const tagNames = (entries: ListEntry[]) => entries.map((e) => stripTrailingSlashes(e.name));

// Local states of a path that a commit would send.
const SCHEDULED = new Set(['added', 'modified', 'deleted', 'replaced']);

// trunk beside the server's newest revision: what the server holds that the working copy lacks,
// what the working copy would commit, and the revision compared against.
interface TrunkCheck {
  against: string | null;
  serverChanges: RemoteStatusItem[];
  scheduled: RemoteStatusItem[];
}

// A path of trunk as the log and the banner name it.
function underTrunk(trunkPath: string, path: string): string {
  const norm = path.replace(/\\/g, '/');
  return samePath(norm, trunkPath) ? 'trunk' : norm.slice(trunkPath.length + 1);
}

const sameContent = (a: ShownFile, b: ShownFile) => a.kind === b.kind && a.text === b.text && a.encoding === b.encoding;

export function createPublisher(bridge: WpBridge) {
  const store = createStore<PublisherState>({ publishing: false, log: [] });
  const { setState: set } = store;
  let sink: PublishSink | null = null;
  const log = (line: string) => set({ log: [...store.getState().log, line] });

  // Commits what changed in one folder; false when there was nothing to commit.
  async function commitFolder(folder: string, message: string): Promise<boolean> {
    const entries = await bridge.svn_status(folder);
    const unversioned = entries.filter((e) => e.status === 'unversioned').map((e) => e.path);
    const missing = entries.filter((e) => e.status === 'missing').map((e) => e.path);
    if (unversioned.length > 0) await bridge.svn_add(unversioned);
    if (missing.length > 0) await bridge.svn_delete(missing);
    const after = await bridge.svn_status(folder);
    if (after.length === 0) return false;
    await bridge.svn_commit([folder], message);
    return true;
  }

  async function checkTrunk(trunkPath: string): Promise<TrunkCheck> {
    const { against, items } = await bridge.svn_status_remote(trunkPath);
    const own = (item: RemoteStatusItem) => samePath(item.path, trunkPath);
    const changed = items.filter((item) => item.remote !== 'none');
    // svn marks a folder (trunk itself included) as changed on the server whenever something was
    // added or deleted below it: such a folder is named by what changed below it instead.
    const parents = new Set<string>();
    for (const item of changed) {
      const path = item.path.replace(/\\/g, '/');
      for (let cut = path.lastIndexOf('/'); cut > 0; cut = path.lastIndexOf('/', cut - 1)) parents.add(path.slice(0, cut));
    }
    const folderMark = (item: RemoteStatusItem) =>
      item.remote === 'modified' && !SCHEDULED.has(item.status) && parents.has(item.path.replace(/\\/g, '/'));
    const serverChanges = changed.filter((item) => !folderMark(item));
    const scheduled = items.filter((item) => SCHEDULED.has(item.status) && !own(item));
    return { against, serverChanges, scheduled };
  }

  // The server's trunk holds changes the working copy lacks: the release stops, unless they are
  // exactly what trunk has scheduled (a trunk commit that reached the server while the app ended
  // before the working copy learnt of it), which is then brought up to date. Answers the revision
  // the tag is copied from.
  async function settleServerChanges(run: PublishRun, check: TrunkCheck, trunkPath: string): Promise<string> {
    const names = check.serverChanges.map((item) => underTrunk(trunkPath, item.path));
    const stop = (): never => {
      // Scheduled changes beside the server's: an Update alone would meet them as conflicts.
      if (check.scheduled.length > 0) {
        log(
          'trunk tiene cambios sin commitear que no son los que hay en el servidor, así que no se puede saber si vienen de una publicación cortada. ' +
            'Revierte trunk, haz Update, revisa los cambios del servidor y vuelve a darle a Publicar: el origen se vuelve a copiar entero.',
        );
      }
      sink?.serverChanged(run, names);
      throw new SequenceStop(serverChangedText(names));
    };
    if (check.scheduled.length === 0 || check.against === null) stop();
    const kindOf = (items: RemoteStatusItem[], side: (item: RemoteStatusItem) => string) =>
      new Map(items.map((item) => [underTrunk(trunkPath, item.path), side(item) === 'replaced' ? 'modified' : side(item)]));
    const local = kindOf(check.scheduled, (item) => item.status);
    const remote = kindOf(check.serverChanges, (item) => item.remote);
    const sameSchedule = local.size === remote.size && [...local].every(([path, kind]) => remote.get(path) === kind);
    if (!sameSchedule) stop();
    // The texts must be those on the server; a binary file or a folder is left to the plan below.
    const addedFiles: string[] = [];
    for (const item of check.scheduled) {
      if (item.status === 'deleted') continue;
      const path = underTrunk(trunkPath, item.path);
      const mine = await bridge.read_file(item.path).catch(() => null);
      if (mine !== null && item.status === 'added') addedFiles.push(path);
      const theirs = await bridge.cat_shown(`${run.pluginRoot}/trunk/${path}`, check.against!).catch(() => null);
      if ((mine === null) !== (theirs === null)) stop();
      if (mine !== null && theirs !== null && mine.kind === 'text' && !sameContent(mine, theirs)) stop();
    }
    log(
      `El servidor ya tiene el commit de trunk (r${check.against}) que se cortó antes de que la copia de trabajo lo supiera; se pone trunk al día.`,
    );
    let revision: string | null;
    try {
      await bridge.svn_cleanup(trunkPath);
      await bridge.svn_revert([trunkPath], true);
      // The files the cut commit added stay behind unversioned; the source still holds them.
      if (addedFiles.length > 0) {
        await bridge.wp_sync_apply(run.source, trunkPath, { added: [], modified: [], deleted: addedFiles });
      }
      await bridge.svn_update(trunkPath);
      revision = (await bridge.svn_info(trunkPath)).revision;
    } catch (failure) {
      throw new SequenceStop(
        `No se pudo poner trunk al día: ${errorText(failure)} Haz Cleanup y Update de la copia de trabajo, revisa trunk y vuelve a darle a Publicar.`,
      );
    }
    const plan = await bridge.wp_sync_plan(run.source, trunkPath);
    sink?.planReplaced(run, plan);
    if (planSize(plan) > 0 || revision === null) {
      const differing = [...plan.added, ...plan.modified, ...plan.deleted];
      throw new SequenceStop(
        `trunk en el servidor no es lo que hay en el origen: ${differing.join(', ')}. trunk ya está al día con el servidor: revisa esas diferencias en «Cambios» y vuelve a darle a Publicar.`,
      );
    }
    log(`trunk al día en r${revision}: ya tenía lo que ibas a publicar.`);
    return revision;
  }

  async function sequence(run: PublishRun): Promise<void> {
    const { pluginRoot, source, wc, tag } = run;
    const trunkPath = trunkPathOf(wc);
    const tagsUrl = `${pluginRoot}/tags`;
    const tagUrl = `${tagsUrl}/${tag}`;

    // 0. Nothing is released that the author has not seen: trunk must hold all the server has.
    const before = await checkTrunk(trunkPath);
    let revision: string;
    if (before.serverChanges.length > 0) {
      revision = await settleServerChanges(run, before, trunkPath);
    } else {
      // 1. Sync trunk with a fresh plan.
      const plan = await bridge.wp_sync_plan(source, trunkPath);
      if (planSize(plan) === 0) {
        log('trunk ya está al día, no hay nada que copiar.');
      } else {
        await bridge.wp_sync_apply(source, trunkPath, plan);
        log(`Sincronizado trunk: ${plan.added.length} nuevos, ${plan.modified.length} modificados, ${plan.deleted.length} borrados.`);
      }

      // 2. Commit trunk.
      log((await commitFolder(trunkPath, `Release ${tag}`)) ? 'Commit de trunk hecho.' : 'trunk sin cambios que commitear.');

      // The tag is copied from the revision trunk was just compared against, while it held
      // nothing the working copy lacks; a colleague's commit meanwhile stops the release.
      const after = await checkTrunk(trunkPath);
      if (after.serverChanges.length > 0 || after.against === null) {
        const names = after.serverChanges.map((item) => underTrunk(trunkPath, item.path));
        sink?.serverChanged(run, names);
        throw new SequenceStop(serverChangedText(names));
      }
      revision = after.against;
    }

    // Copying onto an existing tag would copy trunk inside it, so the copy needs a fresh sight of
    // tags/ without the tag; a failed listing stops here too.
    const existing = tagNames(await bridge.svn_list(tagsUrl));
    if (existing.includes(tag)) {
      sink?.serverTagsSeen(run, existing);
      throw new SequenceStop(`tags/${tag} ya existe en el repositorio.`);
    }

    // 3. Create the tag on the server, from the revision settled above.
    const output = (await bridge.svn_copy(`${pluginRoot}/trunk`, tagUrl, `Tagging ${tag}`, revision)).trim();
    log(`svn copy → ${tagUrl}: ${output === '' ? 'sin salida' : output}`);

    // 4. Verify it.
    let after: string[] | null = null;
    try {
      after = tagNames(await bridge.svn_list(tagsUrl));
    } catch {
      log(`No se pudo listar tags/ para comprobarlo. Mira ${tagUrl} a mano.`);
    }
    if (after !== null) {
      if (!after.includes(tag)) {
        throw new SequenceStop(
          `Error: svn copy terminó sin error, pero ${tagUrl} no aparece al listar tags/. La etiqueta no está creada.`,
        );
      }
      sink?.serverTagsSeen(run, after);
      log(`Tag tags/${tag} creado y comprobado en el repositorio.`);
    }

    // 5. Retire an uncommitted local copy of the tag folder.
    if (run.localTagStatus === 'added' || run.localTagStatus === 'unversioned') {
      try {
        if (run.localTagStatus === 'added') await bridge.svn_revert([localTagPathOf(wc, tag)], true);
        await bridge.wp_drop_local_tag(wc, tag);
        sink?.localTagRemoved(run);
        log(`Retirada la copia local de tags/${tag}; la buena está en el servidor.`);
      } catch (failure) {
        log(`La copia local de tags/${tag} sigue ahí: ${errorText(failure)}`);
      }
    }

    // 6. Commit assets; a failure here is only logged.
    try {
      const committed = await commitFolder(assetsPathOf(wc), `Update assets for ${tag}`);
      log(committed ? 'Commit de assets hecho.' : 'assets sin cambios locales que commitear.');
    } catch (failure) {
      log(`Assets no commiteados: ${errorText(failure)}`);
    }

    // 7. Done; plan again.
    log('Publicado. WordPress.org tarda unos minutos en reflejarlo.');
    const fresh = await bridge.wp_sync_plan(source, trunkPath);
    sink?.planReplaced(run, fresh);
  }

  return {
    getState: store.getState,
    subscribe: store.subscribe,
    // The panel now shown. A panel that appears while no run goes on starts with an empty log.
    attach(next: PublishSink): void {
      sink = next;
      const { publishing, log: shown } = store.getState();
      if (!publishing && shown.length > 0) set({ log: [] });
    },
    detach(panel: PublishSink): void {
      if (sink === panel) sink = null;
    },
    commitFolder,
    // Runs the sequence; refused (false) while another run goes on, or for a tag that is no plain
    // folder name.
    async publish(run: PublishRun): Promise<boolean> {
      if (store.getState().publishing || run.pluginRoot === '' || run.tag === '' || isTagRejected(run.tag)) return false;
      set({ publishing: true, log: [] });
      run.onBusy(true);
      sink?.started(run);
      try {
        await sequence(run);
      } catch (failure) {
        if (failure instanceof SequenceStop) {
          sink?.failed(run, failure.text);
        } else {
          const text = errorText(failure);
          if (isAuthFailure(text)) {
            log(AUTH_LOG_LINE);
            sink?.failed(run, AUTH_BANNER);
            run.onCredentials();
          } else {
            sink?.failed(run, text);
          }
        }
      } finally {
        set({ publishing: false });
        run.onBusy(false);
        sink?.finished(run);
      }
      return true;
    },
  };
}

export type Publisher = ReturnType<typeof createPublisher>;
