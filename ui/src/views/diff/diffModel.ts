// What each diff view shows for its inputs: the first rule that applies.

export type DiffViewContent =
  | { kind: 'message'; text: string }
  | { kind: 'editor' };

export const NO_FILE_CHOSEN = 'Selecciona un archivo para ver su diff.';
export const LOADING_DIFF = 'Cargando diff…';
export const NO_TEXT_CONTENT = 'Sin contenido de texto (¿archivo binario?).';
export const NO_DIFFERENCES = 'Sin diferencias.';

const chosen = (path: string | null | undefined) => path !== null && path !== undefined && path !== '';

export function fileDiffContent(
  path: string | null | undefined,
  loading: boolean,
  oldText: string,
  newText: string,
): DiffViewContent {
  if (!chosen(path)) return { kind: 'message', text: NO_FILE_CHOSEN };
  if (loading) return { kind: 'message', text: LOADING_DIFF };
  if (oldText === '' && newText === '') return { kind: 'message', text: NO_TEXT_CONTENT };
  return { kind: 'editor' };
}

export function unifiedDiffContent(path: string | null | undefined, loading: boolean, diff: string): DiffViewContent {
  if (!chosen(path)) return { kind: 'message', text: NO_FILE_CHOSEN };
  if (loading) return { kind: 'message', text: LOADING_DIFF };
  if (diff.trim() === '') return { kind: 'message', text: NO_DIFFERENCES };
  return { kind: 'editor' };
}
