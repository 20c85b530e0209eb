// The project list in local storage: named bookmarks of a repository, its working copy and a user.
// No password is ever part of a project: whatever is written here is stripped of password fields.
import { STORAGE_KEYS, type KeyValueStore } from './storage';

export interface Project {
  id: string;
  name: string;
  url: string;
  wc: string;
  username?: string;
  [extra: string]: unknown;
}

const isRecord = (value: unknown): value is Project =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

// Keys a hand-edited or older record might hold a secret under; they never reach storage again.
const PASSWORD_KEY = /^(pass|pwd)$|passw(or)?d/i;

function withoutPasswords(project: Project): Project {
  const clean: Project = { ...project };
  for (const key of Object.keys(clean)) if (PASSWORD_KEY.test(key)) delete clean[key];
  return clean;
}

// Broken JSON, JSON that is not a list, and list elements that are not records (null, numbers,
// texts, lists) give no projects; records are taken as they are.
export function loadProjects(storage: KeyValueStore): Project[] {
  let list: unknown;
  try {
    list = JSON.parse(storage.getItem(STORAGE_KEYS.projects) ?? '[]');
  } catch {
    return [];
  }
  return Array.isArray(list) ? list.filter(isRecord) : [];
}

function writeProjects(storage: KeyValueStore, list: Project[]): Project[] {
  const clean = list.map(withoutPasswords);
  storage.setItem(STORAGE_KEYS.projects, JSON.stringify(clean));
  return clean;
}

// Replaces the record with the same id in place, or appends it; answers the list written.
export function saveProject(storage: KeyValueStore, project: Project): Project[] {
  const list = loadProjects(storage);
  const at = list.findIndex((p) => p.id === project.id);
  if (at >= 0) list[at] = project;
  else list.push(project);
  return writeProjects(storage, list);
}

export function removeProject(storage: KeyValueStore, id: string): Project[] {
  return writeProjects(storage, loadProjects(storage).filter((p) => p.id !== id));
}

// A version-4 UUID in its lower-case text form. randomUUID exists only in secure contexts, so the
// same layout is built from getRandomValues where it is missing.
export function uuidV4(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function newProject(): Project {
  return { id: uuidV4(), name: '', url: '', wc: '', username: '' };
}

export function rememberLastProject(storage: KeyValueStore, id: string): void {
  storage.setItem(STORAGE_KEYS.lastProject, id);
}

// A field of a stored record as text: hand-edited storage may hold numbers or nothing where a text
// belongs, and those must neither crash a view nor reach a command as something else.
export function projectText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}
