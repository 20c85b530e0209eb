// The projects dialog's rules, apart from React: how a record lists, the form's heading, when
// "Guardar" is enabled and what saving stores.
import { projectText, type Project } from '../../app/projects';

export const URL_PLACEHOLDER = 'https://plugins.svn.wordpress.org/mi-plugin/';
export const EMPTY_LIST_TEXT = 'Aún no hay proyectos. Añade el primero.';

export interface ProjectLines {
  name: string;
  url: string;
  wc: string;
}

export function projectLines(project: Project): ProjectLines {
  return {
    name: projectText(project.name),
    url: projectText(project.url) || '(sin URL)',
    wc: projectText(project.wc) || 'sin descargar (hará checkout)',
  };
}

// The copy the form edits: the record's own fields as texts, every other field carried along.
export const editableCopy = (project: Project): Project => ({
  ...project,
  name: projectText(project.name),
  url: projectText(project.url),
  wc: projectText(project.wc),
  username: projectText(project.username),
});

export const formHeading = (shown: readonly Project[], edited: Project): string =>
  `${shown.some((p) => p.id === edited.id) ? 'Editar' : 'Nuevo'} proyecto`;

export const canSave = (edited: Project | null): boolean => edited !== null && projectText(edited.name).trim() !== '';

// Name and URL are stored trimmed; the folder and the user name exactly as typed.
export const recordToSave = (edited: Project): Project => ({
  ...edited,
  name: projectText(edited.name).trim(),
  url: projectText(edited.url).trim(),
});
