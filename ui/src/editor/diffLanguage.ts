// The page's "diff" language: each line of a unified diff gets one token class from the first rule
// that matches at its first character. The same rules drive the editor's tokenizer and the
// classifier below, so what the tests check is what the editor colours.

export type DiffToken = 'diff.header' | 'diff.hunk' | 'diff.add' | 'diff.del';

// Order matters: "+++" and "---" file lines are headers, not added or removed lines.
export const DIFF_LINE_RULES: ReadonlyArray<readonly [RegExp, DiffToken]> = [
  [/^\+\+\+/, 'diff.header'],
  [/^---/, 'diff.header'],
  [/^Index:/, 'diff.header'],
  [/^={3,}/, 'diff.header'],
  [/^@@/, 'diff.hunk'],
  [/^\+/, 'diff.add'],
  [/^-/, 'diff.del'],
];

// The token class of one line, or null for a plain line (context lines begin with a blank).
export function classifyDiffLine(line: string): DiffToken | null {
  for (const [pattern, token] of DIFF_LINE_RULES) if (pattern.test(line)) return token;
  return null;
}

// Tokenizer rules for the editor. Each rule is anchored at the line start and takes the whole rest
// of the line; the last one takes any other line whole as plain text, so the tokenizer never
// restarts in the middle of a line (where "-b" inside " a-b" would otherwise count as removed).
export function diffTokenizerRules(): [RegExp, string][] {
  return [
    ...DIFF_LINE_RULES.map(([pattern, token]): [RegExp, string] => [new RegExp(`${pattern.source}.*$`), token]),
    [/.+$/, ''],
  ];
}
