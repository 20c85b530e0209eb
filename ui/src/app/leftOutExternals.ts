// A checkout, update, switch or export that carried the stored password answers svn's output
// followed by a line naming the externals of other servers it left out, so as not to send the
// password to them. That line goes to the banner: the rest of the output is not shown.
const LEFT_OUT = 'No se han descargado las externals de otros servidores';

export function leftOutExternals(output: unknown): string | null {
  if (typeof output !== 'string') return null;
  return output.split('\n').find((line) => line.startsWith(LEFT_OUT)) ?? null;
}
