import { describe, expect, it } from 'vitest';
import { conflictReport } from './conflictReport';

// svn 1.14's own outputs.
const UPDATE = `Updating '.':
   C f.txt
 C   g.txt
Updated to revision 2.
Searching tree conflict details for 'f.txt' in repository:
Checking r2...Checking r1...Checking r0... done
Summary of conflicts:
  Property conflicts: 1
  Tree conflicts: 1
`;
const MERGE = `--- Merging r2 through r4 into '.':
CU   a.txt
--- Recording mergeinfo for merge of r2 through r4 into '.':
 U   .
Summary of conflicts:
  Text conflicts: 1
`;
// A checkout into a folder that already held README.txt: svn prints no summary.
const CHECKOUT = `   C co/README.txt
A    co/g.txt
Checked out revision 2.
`;

describe('conflictReport', () => {
  it.each([
    ['an update: svn summary lines', UPDATE, 'Summary of conflicts:\n  Property conflicts: 1\n  Tree conflicts: 1'],
    ['a merge', MERGE, 'Summary of conflicts:\n  Text conflicts: 1'],
    ['a checkout: the same lines from its notification columns', CHECKOUT, 'Summary of conflicts:\n  Tree conflicts: 1'],
    ['a checkout with every kind', 'C    a\n C   b\nCC   c\n   C d\nChecked out revision 3.\n',
      'Summary of conflicts:\n  Text conflicts: 2\n  Property conflicts: 2\n  Tree conflicts: 1'],
    ['CRLF line ends', UPDATE.replaceAll('\n', '\r\n'), 'Summary of conflicts:\n  Property conflicts: 1\n  Tree conflicts: 1'],
  ])('%s', (_label, output, report) => {
    expect(conflictReport(output)).toBe(report);
  });

  it.each([
    ['a plain update', "Updating '.':\nU    a.txt\nUpdated to revision 3.\n"],
    ['a plain checkout', 'A    co/Conflicts.txt\nA    co/C d\nChecked out revision 2.\n'],
    ['a merge without conflicts', "--- Merging r2 into '.':\nG    a.txt\n"],
    ['no output', ''],
  ])('%s reports nothing', (_label, output) => {
    expect(conflictReport(output)).toBeNull();
  });
});
