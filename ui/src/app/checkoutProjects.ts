// The checkout dialog and the projects: a checkout (plain, or of a WordPress plugin's trunk and
// assets only), the project it was started for, and the opening of a project.
import * as svn from '../bridge/commands';
import { conflictReport } from './conflictReport';
import { urlServer } from '../bridge/realm';
import { leftOutExternals } from './leftOutExternals';
import type { MainCell } from './mainState';
import { projectText, rememberLastProject, saveProject, type Project } from './projects';
import type { KeyValueStore } from './storage';

export interface CheckoutInitial {
  url: string;
  dir: string;
  username: string;
}

export interface CheckoutState {
  checkoutOpen: boolean;
  checkoutInitial: CheckoutInitial;
  pendingProject: Project | null;
  currentProject: Project | null;
  projectsOpen: boolean;
}

const EMPTY_CHECKOUT: CheckoutInitial = { url: '', dir: '', username: '' };

export const NO_CHECKOUT: CheckoutState = {
  checkoutOpen: false,
  checkoutInitial: EMPTY_CHECKOUT,
  pendingProject: null,
  currentProject: null,
  projectsOpen: false,
};

export interface CheckoutLinks {
  holdPairFor(url: string, username: string, password: string): Promise<void>;
  heldForAnotherServer(server: string | null): boolean;
  dropCredentials(): Promise<void>;
  // Shows busy and the failure's text while the checkout runs.
  busyWhile(work: () => Promise<void>): Promise<void>;
  openFolder(folder: string): void;
}

export function createCheckoutAndProjects({ get, set }: MainCell, storage: KeyValueStore, links: CheckoutLinks) {
  return {
    openCheckout: () => set({ checkoutOpen: true, checkoutInitial: EMPTY_CHECKOUT, pendingProject: null }),
    closeCheckout: () => set({ checkoutOpen: false, pendingProject: null }),
    async checkout(
      url: string,
      dir: string,
      username: string | null | undefined,
      password: string | null | undefined,
      wordpressLayout: boolean,
    ): Promise<void> {
      // The project saved on success is the one pending when the checkout started, even if the
      // dialog was closed meanwhile.
      const project = get().pendingProject;
      await links.busyWhile(async () => {
        const hasUser = username !== undefined && username !== null;
        if (hasUser) {
          await links.holdPairFor(url, username, password ?? '');
        } else {
          // A pair given for another server must not travel with this checkout.
          if (links.heldForAnotherServer(urlServer(url))) await links.dropCredentials();
        }
        // svn's outputs, for the conflicts a checkout over existing files leaves.
        const outputs: string[] = [];
        if (wordpressLayout) {
          outputs.push(await svn.svn_checkout(url, dir, undefined, undefined, 'immediates'));
          for (const sub of ['trunk', 'assets']) {
            outputs.push(await svn.svn_set_depth(`${dir}/${sub}`, 'infinity').catch(() => ''));
          }
        } else {
          outputs.push(await svn.svn_checkout(url, dir));
        }
        if (project) {
          saveProject(storage, { ...project, url, wc: dir, username: hasUser ? username : '' });
          if (get().pendingProject === project) set({ pendingProject: null });
        }
        set({ checkoutOpen: false });
        links.openFolder(dir);
        // After the opening, whose refresh clears the banner: the conflicts a checkout over existing
        // files leaves, and the externals left out under the pair.
        const notes = [...outputs.map(conflictReport), ...outputs.map(leftOutExternals)].filter((r) => r !== null);
        if (notes.length > 0) set({ bannerText: notes.join('\n\n') });
      });
    },
    openProjects: () => set({ projectsOpen: true }),
    closeProjects: () => set({ projectsOpen: false }),
    async openProject(project: Project): Promise<void> {
      set({ projectsOpen: false });
      rememberLastProject(storage, project.id);
      set({ currentProject: project });
      const wc = projectText(project.wc);
      if (wc) {
        try {
          await svn.svn_info(wc);
          links.openFolder(wc);
          return;
        } catch {
          // Not (or no longer) a working copy: offer the checkout instead.
        }
      }
      set({
        checkoutInitial: { url: projectText(project.url), dir: wc, username: projectText(project.username) },
        pendingProject: project,
        checkoutOpen: true,
      });
    },
  };
}
