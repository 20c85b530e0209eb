// svn's report of the conflicts a checkout, update, switch or merge left behind, for the banner.
// Update, switch and merge end their output with "Summary of conflicts:" and one indented line a
// kind; a checkout prints no summary, only its notification lines, whose columns tell the kind
// ("C" in the first for text, the second for properties, the fourth for a tree conflict). Such a
// checkout gets the same lines, counted from those columns.

const SUMMARY = 'Summary of conflicts:';
// A notification line: four status columns, a blank, the path. svn's other lines ("Updated to
// revision 3.", "Checked out revision 2.", "--- Merging r2 into '.':") never fit these columns.
const NOTIFICATION = /^[ ADUCGER][ UCG][ B][ C] \S/;

export function conflictReport(output: string): string | null {
  const lines = output.split(/\r?\n/);
  const start = lines.lastIndexOf(SUMMARY);
  if (start >= 0) {
    let end = start + 1;
    while (end < lines.length && lines[end].startsWith('  ')) end++;
    return lines.slice(start, end).join('\n');
  }
  let text = 0;
  let properties = 0;
  let tree = 0;
  for (const line of lines) {
    if (!NOTIFICATION.test(line)) continue;
    if (line[0] === 'C') text++;
    if (line[1] === 'C') properties++;
    if (line[3] === 'C') tree++;
  }
  const counts: [string, number][] = [
    ['Text conflicts', text],
    ['Property conflicts', properties],
    ['Tree conflicts', tree],
  ];
  const found = counts.filter(([, n]) => n > 0).map(([kind, n]) => `  ${kind}: ${n}`);
  return found.length === 0 ? null : [SUMMARY, ...found].join('\n');
}
