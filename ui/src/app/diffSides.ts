// A file diff's two sides as the back end's answers give them, before any view draws them.
import type { ShownFile } from '../bridge/types';

export const NO_TEXT_CONTENT = 'Sin contenido de texto (¿archivo binario?).';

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
