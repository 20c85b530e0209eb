// What each diff view shows for its inputs: the first rule that applies.
import { NO_TEXT_CONTENT } from '../../app/diffSides';

export type DiffViewContent =
  | { kind: 'message'; text: string }
  | { kind: 'editor' };

export const NO_FILE_CHOSEN = 'Selecciona un archivo para ver su diff.';
export const LOADING_DIFF = 'Cargando diff…';
export const NO_DIFFERENCES = 'Sin diferencias.';
export const DIFF_NOT_LOADED = 'No se ha podido cargar el diff.';

const chosen = (path: string | null | undefined) => path !== null && path !== undefined && path !== '';

export function fileDiffContent(
  path: string | null | undefined,
  loading: boolean,
  oldText: string,
  newText: string,
  notice: string | null = null,
): DiffViewContent {
  if (!chosen(path)) return { kind: 'message', text: NO_FILE_CHOSEN };
  if (loading) return { kind: 'message', text: LOADING_DIFF };
  if (notice !== null) return { kind: 'message', text: notice };
  if (oldText === '' && newText === '') return { kind: 'message', text: NO_TEXT_CONTENT };
  return { kind: 'editor' };
}

// `failed`: the diff could not be loaded, which must not read as an empty diff.
export function unifiedDiffContent(
  path: string | null | undefined,
  loading: boolean,
  diff: string,
  failed = false,
): DiffViewContent {
  if (!chosen(path)) return { kind: 'message', text: NO_FILE_CHOSEN };
  if (loading) return { kind: 'message', text: LOADING_DIFF };
  if (failed) return { kind: 'message', text: DIFF_NOT_LOADED };
  if (diff.trim() === '') return { kind: 'message', text: NO_DIFFERENCES };
  return { kind: 'editor' };
}
