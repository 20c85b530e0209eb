// `svn copy` onto a folder that exists copies into it: the default destination ".../branches/"
// would silently make "branches/trunk", an existing branch name "branches/<name>/trunk". So a
// destination that ends in "/" or already exists is refused before anything is copied.

export const DESTINATION_ENDS_WITH_SLASH =
  'El destino no puede terminar en «/»: escribe el nombre de la rama o del tag (por ejemplo …/branches/mi-rama).';

export const destinationExists = (destination: string) =>
  `El destino ya existe: ${destination}. Elige otro nombre para la rama o el tag.`;

// The refusal text for `destination`, or null when the copy may go ahead. `info` is `svn_info`:
// its success means the destination exists; any failure (not found, no access) leaves the
// judgement to the copy itself.
export async function destinationRefusal(
  destination: string,
  info: (target: string) => Promise<unknown>,
): Promise<string | null> {
  if (destination.endsWith('/')) return DESTINATION_ENDS_WITH_SLASH;
  try {
    await info(destination);
  } catch {
    return null;
  }
  return destinationExists(destination);
}
