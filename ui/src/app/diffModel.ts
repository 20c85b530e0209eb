// What each diff view shows for its inputs: the first rule that applies.
import type { ShownFile } from '../bridge/types';

export type DiffViewContent =
  | { kind: 'message'; text: string }
  | { kind: 'editor' };

export const NO_FILE_CHOSEN = 'Selecciona un archivo para ver su diff.';
export const LOADING_DIFF = 'Cargando diff…';
export const NO_TEXT_CONTENT = 'Sin contenido de texto (¿archivo binario?).';
export const NO_DIFFERENCES = 'Sin diferencias.';
export const DIFF_NOT_LOADED = 'No se ha podido cargar el diff.';

// The two sides of a file diff once read: the texts, the notice shown in the diff's place when a
// side cannot be shown as text (never an empty side standing for a file that could not be read),
// and the note of the diff's header when a text was decoded from another encoding.
export interface FileDiffSides {
  oldText: string;
  newText: string;
  notice: string | null;
  note: string | null;
}

const ENCODING_NAMES: Readonly<Record<string, string>> = { 'windows-1252': 'Windows-1252' };

export const encodingNote = (encoding: string) =>
  `Codificación: ${ENCODING_NAMES[encoding] ?? encoding} (el archivo no es UTF-8).`;

// `null` stands for a side that does not exist (an unversioned file has no base, a deleted one no
// text on disk): that side is empty.
export function fileDiffSides(oldSide: ShownFile | null, newSide: ShownFile | null): FileDiffSides {
  const sides = [oldSide, newSide];
  const tooLarge = sides.find((side) => side?.kind === 'too_large');
  const notice = tooLarge ? tooLarge.text : sides.some((side) => side?.kind === 'binary') ? NO_TEXT_CONTENT : null;
  if (notice !== null) return { oldText: '', newText: '', notice, note: null };
  const decoded = sides.find((side) => side?.encoding && side.encoding !== 'utf-8');
  return {
    oldText: oldSide?.text ?? '',
    newText: newSide?.text ?? '',
    notice: null,
    note: decoded?.encoding ? encodingNote(decoded.encoding) : null,
  };
}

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
