// The project list in local storage: named bookmarks of a repository, its working copy and a user.
import { STORAGE_KEYS, type KeyValueStore } from './storage';

export interface Project {
  id: string;
  name: string;
  url: string;
  wc: string;
  username?: string;
  [extra: string]: unknown;
}

// Broken JSON, and JSON that is not a list, give an empty list; elements are taken as they are.
export function loadProjects(storage: KeyValueStore): Project[] {
  try {
    const list: unknown = JSON.parse(storage.getItem(STORAGE_KEYS.projects) ?? '[]');
    return Array.isArray(list) ? (list as Project[]) : [];
  } catch {
    return [];
  }
}

// Replaces the record with the same id in place, or appends it; answers the list written.
export function saveProject(storage: KeyValueStore, project: Project): Project[] {
  const list = loadProjects(storage);
  const at = list.findIndex((p) => p?.id === project.id);
  if (at >= 0) list[at] = project;
  else list.push(project);
  storage.setItem(STORAGE_KEYS.projects, JSON.stringify(list));
  return list;
}

export function removeProject(storage: KeyValueStore, id: string): Project[] {
  const list = loadProjects(storage).filter((p) => p?.id !== id);
  storage.setItem(STORAGE_KEYS.projects, JSON.stringify(list));
  return list;
}

export function newProject(): Project {
  return { id: crypto.randomUUID(), name: '', url: '', wc: '', username: '' };
}

export function rememberLastProject(storage: KeyValueStore, id: string): void {
  storage.setItem(STORAGE_KEYS.lastProject, id);
}
