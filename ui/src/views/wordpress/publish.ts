// The publish sequence: sync trunk, commit it, create the tag by a server-side copy, verify it,
// retire a local copy of the tag folder, commit assets, plan again. Its running state lives here,
// outside any panel, so that leaving the tab and coming back cannot start a second run.
import type { ListEntry, SyncPlan } from '../../bridge/types';
import { errorText } from '../../bridge/ipc';
import { isAuthFailure } from '../../app/auth';
import { assetsPathOf, isTagRejected, localTagPathOf, planSize, stripTrailingSlashes, trunkPathOf } from './rules';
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

export function createPublisher(bridge: WpBridge) {
  let state: PublisherState = { publishing: false, log: [] };
  let sink: PublishSink | null = null;
  const listeners = new Set<() => void>();

  function set(patch: Partial<PublisherState>): void {
    state = { ...state, ...patch };
    listeners.forEach((l) => l());
  }
  const log = (line: string) => set({ log: [...state.log, line] });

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

  async function sequence(run: PublishRun): Promise<void> {
    const { pluginRoot, source, wc, tag } = run;
    const trunkPath = trunkPathOf(wc);
    const tagsUrl = `${pluginRoot}/tags`;
    const tagUrl = `${tagsUrl}/${tag}`;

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

    // Copying onto an existing tag would copy trunk inside it, so the copy needs a fresh sight of
    // tags/ without the tag; a failed listing stops here too.
    const before = tagNames(await bridge.svn_list(tagsUrl));
    if (before.includes(tag)) {
      sink?.serverTagsSeen(run, before);
      throw new SequenceStop(`tags/${tag} ya existe en el repositorio.`);
    }

    // 3. Create the tag on the server.
    const output = (await bridge.svn_copy(`${pluginRoot}/trunk`, tagUrl, `Tagging ${tag}`)).trim();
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
    getState: () => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    // The panel now shown. A panel that appears while no run goes on starts with an empty log.
    attach(next: PublishSink): void {
      sink = next;
      if (!state.publishing && state.log.length > 0) set({ log: [] });
    },
    detach(panel: PublishSink): void {
      if (sink === panel) sink = null;
    },
    commitFolder,
    // Runs the sequence; refused (false) while another run goes on, or for a tag that is no plain
    // folder name.
    async publish(run: PublishRun): Promise<boolean> {
      if (state.publishing || run.pluginRoot === '' || run.tag === '' || isTagRejected(run.tag)) return false;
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
      }
      return true;
    },
  };
}

export type Publisher = ReturnType<typeof createPublisher>;
