// The selection is an ordered list of paths (the order of ticking); lookups go through a set made
// once per list. Whoever makes a new selection with its set at hand leaves it here, so that the
// list does not hash 20,000 paths again; any other list gets its set on first use.
const sets = new WeakMap<readonly string[], ReadonlySet<string>>();

export function selectionSet(selection: readonly string[]): ReadonlySet<string> {
  let found = sets.get(selection);
  if (found === undefined) {
    found = new Set(selection);
    sets.set(selection, found);
  }
  return found;
}

// `set` must hold exactly the paths of `selection`.
export function rememberSelectionSet(selection: readonly string[], set: ReadonlySet<string>): void {
  sets.set(selection, set);
}
