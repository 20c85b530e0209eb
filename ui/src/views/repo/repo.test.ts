import { describe, expect, it } from 'vitest';
import type { BlameLine, ListEntry, LogEntry, ShownFile } from '../../bridge/types';
import { BrowserModel } from './browserModel';
import { FileDialogModel, type FileCommands } from './fileDialogModel';
import { breadcrumb, sortEntries, startUrl } from './repoModel';

const entry = (name: string, kind = 'file', revision: string | null = '3'): ListEntry => ({
  name,
  kind,
  revision,
  author: 'ana',
  date: null,
  size: null,
});

// A command whose answers the test hands out by hand, in any order.
function manual<A extends unknown[], T>() {
  const calls: { args: A; resolve(v: T): void; reject(e: string): void }[] = [];
  const fn = (...args: A) => new Promise<T>((resolve, reject) => calls.push({ args, resolve, reject }));
  return { fn, calls };
}

const tick = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

describe('order of the rows', () => {
  it('puts directories first, then sorts each group in the locale order', () => {
    const names = ['Z', 'f', 'é', 'B', 'b', 'a'];
    expect(sortEntries(names.map((n) => entry(n)), 'es').map((e) => e.name)).toEqual(['a', 'b', 'B', 'é', 'f', 'Z']);
    const mixed = [entry('b'), entry('a'), entry('z', 'dir'), entry('c', 'dir'), entry('m', 'symlink')];
    expect(sortEntries(mixed, 'es').map((e) => e.name)).toEqual(['c', 'z', 'a', 'b', 'm']);
    expect(mixed.map((e) => e.name)).toEqual(['b', 'a', 'z', 'c', 'm']); // a copy is sorted
  });
});

describe('start and breadcrumb', () => {
  it('starts at the working copy URL under the root, else at the root', () => {
    expect(startUrl('file:///r', 'file:///r/trunk')).toBe('file:///r/trunk');
    expect(startUrl('file:///r', null)).toBe('file:///r');
    expect(startUrl('file:///r', 'file:///other/trunk')).toBe('file:///r');
  });

  it.each([
    ['file:///r', 'file:///r', [['repo', 'file:///r']]],
    ['file:///r', 'file:///r/', [['repo', 'file:///r']]],
    [
      'file:///r',
      'file:///r/branches/mi rama/src',
      [
        ['repo', 'file:///r'],
        ['branches', 'file:///r/branches'],
        ['mi rama', 'file:///r/branches/mi rama'],
        ['src', 'file:///r/branches/mi rama/src'],
      ],
    ],
    // After another working copy opened, a URL outside the new root is split whole.
    ['svn://h/x', 'file:///r/a', [['repo', 'svn://h/x'], ['file:', 'svn://h/x/file:'], ['', 'svn://h/x/file:/'], ['', 'svn://h/x/file://'], ['r', 'svn://h/x/file:///r'], ['a', 'svn://h/x/file:///r/a']]],
  ])('root %s, current %s', (root, current, crumbs) => {
    expect(breadcrumb(root, current).map((c) => [c.label, c.url])).toEqual(crumbs);
  });
});

describe('browser', () => {
  it('lists the start URL, enters directories, opens files and ignores a click on the current crumb', async () => {
    const list = manual<[string], ListEntry[]>();
    const model = new BrowserModel('file:///r', 'file:///r/trunk', list.fn);
    model.start();
    expect(model.getState()).toMatchObject({ currentUrl: 'file:///r/trunk', listing: true });
    list.calls[0].resolve([entry('src', 'dir'), entry('a b#1.txt')]);
    await tick();
    expect(model.getState()).toMatchObject({ listing: false, entries: [entry('src', 'dir'), entry('a b#1.txt')] });
    model.openEntry(entry('a b#1.txt'));
    expect(model.getState().openFile).toBe('file:///r/trunk/a b#1.txt');
    expect(list.calls).toHaveLength(1);
    model.closeFile();
    expect(model.getState().openFile).toBeNull();
    expect(list.calls).toHaveLength(1); // closing lists nothing again
    model.openEntry(entry('src', 'dir'));
    expect(list.calls.map((c) => c.args[0])).toEqual(['file:///r/trunk', 'file:///r/trunk/src']);
    model.navigate('file:///r/trunk/src');
    expect(list.calls).toHaveLength(2);
  });

  it('applies only the latest listing, and nothing after it went away', async () => {
    const list = manual<[string], ListEntry[]>();
    const model = new BrowserModel('file:///r', 'file:///r', list.fn);
    model.start();
    model.navigate('file:///r/a');
    list.calls[1].resolve([entry('new')]);
    list.calls[0].resolve([entry('old')]);
    await tick();
    expect(model.getState().entries.map((e) => e.name)).toEqual(['new']);
    model.navigate('file:///r/b');
    model.dispose();
    list.calls[2].resolve([entry('late')]);
    await tick();
    expect(model.getState().entries.map((e) => e.name)).toEqual(['new']);
  });

  it('keeps the asked directory and the old entries on a failure; the banner clears by click or next listing', async () => {
    const list = manual<[string], ListEntry[]>();
    const model = new BrowserModel('file:///r', 'file:///r', list.fn);
    model.start();
    list.calls[0].resolve([entry('a')]);
    await tick();
    model.navigate('file:///r/gone');
    list.calls[1].reject("svn: E170000: URL 'file:///r/gone' doesn't exist");
    await tick();
    expect(model.getState()).toMatchObject({
      currentUrl: 'file:///r/gone',
      listing: false,
      listingError: "svn: E170000: URL 'file:///r/gone' doesn't exist",
    });
    expect(model.getState().entries.map((e) => e.name)).toEqual(['a']);
    model.clearError();
    expect(model.getState().listingError).toBeNull();
    list.calls[1].reject('x'); // a settled call stays settled
    model.navigate('file:///r/gone2');
    list.calls[2].reject('otra vez');
    await tick();
    model.navigate('file:///r');
    expect(model.getState().listingError).toBeNull();
  });
});

describe('file dialog', () => {
  const text = (content: string): ShownFile => ({ kind: 'text', text: content, encoding: 'utf-8' });
  function commands() {
    const cat = manual<[string], ShownFile>();
    const blame = manual<[string], BlameLine[]>();
    const log = manual<[string, number], LogEntry[]>();
    const fns: FileCommands = { cat: cat.fn, blame: blame.fn, log: log.fn };
    return { cat, blame, log, fns };
  }

  it('loads the content first and every tab choice again; the chosen tab is not reloaded', async () => {
    const c = commands();
    const model = new FileDialogModel('file:///r/trunk/Main.php', c.fns);
    model.start();
    expect(c.cat.calls.map((x) => x.args)).toEqual([['file:///r/trunk/Main.php']]);
    c.cat.calls[0].resolve(text('<?php'));
    await tick();
    expect(model.getState()).toMatchObject({ tab: 'content', content: '<?php', contentNotice: null, loading: false });
    model.choose('content');
    expect(c.cat.calls).toHaveLength(1);
    model.choose('blame');
    expect(model.getState().loading).toBe(true);
    c.blame.calls[0].resolve([{ line: 1, revision: '2', author: 'ana', content: '<?php' }]);
    model.choose('log');
    expect(c.log.calls.map((x) => x.args)).toEqual([['file:///r/trunk/Main.php', 50]]);
    model.choose('blame');
    expect(c.blame.calls).toHaveLength(2);
  });

  it.each([
    ['a binary file shows the Changes diff notice, never its bytes', { kind: 'binary', text: '', encoding: null }, 'Sin contenido de texto (¿archivo binario?).'],
    ['a file too large shows its own notice', { kind: 'too_large', text: 'El archivo es demasiado grande (9 MB).', encoding: null }, 'El archivo es demasiado grande (9 MB).'],
  ] as [string, ShownFile, string][])('%s', async (_, shown, notice) => {
    const c = commands();
    const model = new FileDialogModel('file:///r/trunk/assets/banner-772x250.png', c.fns);
    model.start();
    c.cat.calls[0].resolve(shown);
    await tick();
    expect(model.getState()).toMatchObject({ content: '', contentNotice: notice, loading: false, error: null });
  });

  it('drops a load whose tab was left or whose dialog closed; an error lasts until the next choice', async () => {
    const c = commands();
    const model = new FileDialogModel('file:///r/f', c.fns);
    model.start();
    model.choose('log');
    c.cat.calls[0].resolve(text('late content'));
    c.log.calls[0].reject('svn: E170013: no access');
    await tick();
    expect(model.getState()).toMatchObject({ content: '', error: 'svn: E170013: no access', loading: false, log: [] });
    model.choose('blame');
    expect(model.getState().error).toBeNull();
    model.dispose();
    c.blame.calls[0].resolve([{ line: 1, revision: null, author: null, content: '' }]);
    await tick();
    expect(model.getState().blame).toEqual([]);
  });
});
