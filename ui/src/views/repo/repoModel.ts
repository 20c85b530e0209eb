// Pure rules of the repository browser: where it starts, the order of its rows and its breadcrumb.
import type { ListEntry } from '../../bridge/types';

// The working copy's URL when it lies under the root, else the root itself.
export function startUrl(root: string, url: string | null): string {
  const start = url ?? root;
  return start.startsWith(root) ? start : root;
}

// Directories first, then everything else; each group by name in the locale's order (not code
// points), so "a, b, B, é, f, Z". Returns a sorted copy.
export function sortEntries(entries: readonly ListEntry[], locale?: string): ListEntry[] {
  const collator = new Intl.Collator(locale);
  const isDir = (entry: ListEntry) => entry.kind === 'dir';
  return [...entries].sort((a, b) => {
    if (isDir(a) !== isDir(b)) return isDir(a) ? -1 : 1;
    return collator.compare(a.name, b.name);
  });
}

export interface Crumb {
  label: string;
  url: string;
}

// "repo" for the root, then one crumb per segment of the current URL after the root (leading "/"
// removed). A URL outside the root (after the working copy changed) is split whole.
export function breadcrumb(root: string, current: string): Crumb[] {
  const rest = (current.startsWith(root) ? current.slice(root.length) : current).replace(/^\/+/, '');
  const segments = rest === '' ? [] : rest.split('/');
  return [
    { label: 'repo', url: root },
    ...segments.map((segment, i) => ({ label: segment, url: `${root}/${segments.slice(0, i + 1).join('/')}` })),
  ];
}

export const childUrl = (current: string, name: string) => `${current}/${name}`;

// The part of a URL after its last "/": the file dialog's heading.
export const lastSegment = (url: string) => url.slice(url.lastIndexOf('/') + 1);
