// @vitest-environment jsdom
import { render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createMainStore } from '../../app/mainStore';
import { loadProjects, newProject, projectText, removeProject, saveProject, uuidV4, type Project } from '../../app/projects';
import { memoryStore } from '../../app/storage';
import { installFakeIpc, settle, type FakeIpc } from '../../bridge/fakeIpc';
import '../../testing/dom';
import { ProjectsDialog } from './ProjectsDialog';
import { canSave, editableCopy, formHeading, projectLines, recordToSave } from './projectsModel';

const KEY = 'dorlemix.projects';
const rec = (id: string, patch: Partial<Project> = {}): Project => ({ id, name: id, url: '', wc: '', username: '', ...patch });
const stored = (text: string | null) => memoryStore(text === null ? {} : { [KEY]: text });

describe('reading the stored list', () => {
  it.each([
    ['absent', null],
    ['broken JSON', '[{"id":'],
    ['not JSON', 'hola'],
    ['null', 'null'],
    ['a number', '42'],
    ['a text', '"[]"'],
    ['an object', '{"id":"x","name":"X"}'],
    ['a list holding null', '[null]'],
    ['a list of numbers, texts and lists', '[1,"a",[],true]'],
  ])('%s gives no projects', (_, text) => {
    expect(loadProjects(stored(text))).toEqual([]);
  });

  it('keeps the records of a list that also holds junk, in order, as they are', () => {
    const text = JSON.stringify([null, { id: 'a', name: 'A', extra: { k: 1 } }, 7, { id: 'b', name: 'B' }]);
    expect(loadProjects(stored(text))).toEqual([{ id: 'a', name: 'A', extra: { k: 1 } }, { id: 'b', name: 'B' }]);
  });

  it('a corrupt list is replaced by a well-formed one at the next save', () => {
    for (const text of ['null', '42', '[null]', '{"id":"x"}', 'hola']) {
      const storage = stored(text);
      saveProject(storage, rec('a'));
      expect(JSON.parse(storage.getItem(KEY)!)).toEqual([rec('a')]);
    }
  });
});

describe('saving and removing', () => {
  it('replaces by id in place, appends new ones, removes every record with the id', () => {
    const storage = stored(null);
    saveProject(storage, rec('a'));
    saveProject(storage, rec('b'));
    saveProject(storage, rec('c'));
    expect(saveProject(storage, rec('b', { name: 'B2', wc: '/w' })).map((p) => p.name)).toEqual(['a', 'B2', 'c']);
    storage.setItem(KEY, JSON.stringify([rec('a'), rec('x'), rec('a', { name: 'otra' })]));
    expect(removeProject(storage, 'a')).toEqual([rec('x')]);
    expect(JSON.parse(storage.getItem(KEY)!)).toEqual([rec('x')]);
  });

  it('never writes a password, not even one a stored record already held', () => {
    const storage = stored(JSON.stringify([{ ...rec('old'), password: 'viejo', Passwd: 'x', pass: 'y', pwd: 'z' }]));
    saveProject(storage, { ...rec('new'), password: 's3cr3t', svnPassword: 'otro' });
    const text = storage.getItem(KEY)!;
    for (const secret of ['viejo', 's3cr3t', 'otro', '"x"', '"y"', '"z"']) expect(text).not.toContain(secret);
    expect(JSON.parse(text)).toEqual([rec('old'), rec('new')]);
    storage.setItem(KEY, JSON.stringify([{ ...rec('a'), password: 'p' }, rec('b')]));
    removeProject(storage, 'b');
    expect(storage.getItem(KEY)).toBe(JSON.stringify([rec('a')]));
  });

  it('a new project: a v4 UUID and four empty fields, in that key order', () => {
    const p = newProject();
    expect(Object.keys(p)).toEqual(['id', 'name', 'url', 'wc', 'username']);
    expect(p).toMatchObject({ name: '', url: '', wc: '', username: '' });
    expect(p.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(newProject().id).not.toBe(p.id);
  });

  it('builds a v4 UUID from random bytes where randomUUID is missing (no secure context)', () => {
    const original = crypto.randomUUID;
    try {
      Object.defineProperty(crypto, 'randomUUID', { value: undefined, configurable: true });
      const ids = new Set(Array.from({ length: 50 }, () => uuidV4()));
      expect(ids.size).toBe(50);
      for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    } finally {
      Object.defineProperty(crypto, 'randomUUID', { value: original, configurable: true });
    }
  });
});

describe('the form rules', () => {
  it('Guardar needs a name that is not blank', () => {
    expect(canSave(null)).toBe(false);
    expect(canSave(rec('a', { name: '  \t ' }))).toBe(false);
    expect(canSave(rec('a', { name: ' x ' }))).toBe(true);
  });

  it('name and URL are stored trimmed, folder and user name as typed; the id and other fields stay', () => {
    const edited = { ...rec('a'), name: '  Mi plugin ', url: ' svn://h/r ', wc: ' /w/p ', username: ' ana ', color: 'rojo' };
    expect(recordToSave(edited)).toEqual({ id: 'a', name: 'Mi plugin', url: 'svn://h/r', wc: ' /w/p ', username: ' ana ', color: 'rojo' });
  });

  it('the heading says "Editar" for a listed record and "Nuevo" for a fresh one', () => {
    const shown = [rec('a'), rec('b')];
    expect(formHeading(shown, rec('b'))).toBe('Editar proyecto');
    expect(formHeading(shown, newProject())).toBe('Nuevo proyecto');
  });

  it('how a record lists; fields that are not texts never crash', () => {
    expect(projectLines(rec('a', { name: 'A' }))).toEqual({ name: 'A', url: '(sin URL)', wc: 'sin descargar (hará checkout)' });
    expect(projectLines(rec('a', { url: 'svn://h/r', wc: '/w/a' }))).toMatchObject({ url: 'svn://h/r', wc: '/w/a' });
    const odd = { id: 'o', name: { x: 1 }, url: 5, wc: null } as unknown as Project;
    expect(projectLines(odd)).toEqual({ name: '', url: '5', wc: 'sin descargar (hará checkout)' });
    expect(editableCopy({ id: 'o', name: 'N' } as Project)).toEqual({ id: 'o', name: 'N', url: '', wc: '', username: '' });
    expect(projectText(undefined)).toBe('');
  });
});

describe('the dialog as drawn', () => {
  const draw = (text: string | null) => render(<ProjectsDialog storage={stored(text)} onClose={() => {}} onOpen={() => {}} />);
  const buttonsBeside = (element: Element) => within(element.parentElement!).getAllByRole('button').map((b) => b.textContent);

  it.each([null, 'null', '[null]', '3', '{"id":"x"}'])('stored %j: the empty-list text and the add button', (text) => {
    draw(text);
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveClass('modal', 'wide');
    const heading = within(dialog).getByRole('heading', { level: 2, name: 'Proyectos' });
    expect(heading.nextElementSibling).toBe(within(dialog).getByRole('button', { name: 'Cerrar' }));
    const empty = within(dialog).getByText('Aún no hay proyectos. Añade el primero.');
    expect(empty.nextElementSibling).toBe(within(dialog).getByRole('list'));
    expect(within(dialog).queryAllByRole('listitem')).toHaveLength(0);
    const add = within(dialog).getByRole('button', { name: '+ Añadir proyecto' });
    expect(add).toBeEnabled();
    expect(buttonsBeside(add)).toEqual(['+ Añadir proyecto']);
  });

  it('one item per record in list order, with its lines and actions; outside text stays text', () => {
    draw(JSON.stringify([rec('a', { name: '<b>A</b>', url: 'svn://h/a', wc: '/w/a' }), null, rec('b', { name: 'B' })]));
    expect(screen.queryByText(/Aún no hay proyectos/)).toBeNull();
    expect(screen.queryByText('A')).toBeNull();
    expect(screen.getByText('<b>A</b>').tagName).toBe('STRONG');
    // Each item: the name in bold, the URL, the working copy, then Abrir, Editar and Borrar.
    const items = screen.getAllByRole('listitem').map((item) => {
      const [info, actions] = item.children;
      const lines = Array.from(info.children, (line) => line.textContent);
      return [lines, within(actions as HTMLElement).getAllByRole('button').map((b) => b.textContent)];
    });
    const actions = ['Abrir', 'Editar', 'Borrar'];
    expect(items).toEqual([
      [['<b>A</b>', 'svn://h/a', '/w/a'], actions],
      [['B', '(sin URL)', 'sin descargar (hará checkout)'], actions],
    ]);
    for (const name of screen.getAllByText(/^(<b>A<\/b>|B)$/)) expect(name.tagName).toBe('STRONG');
  });
});

describe('with the main view', () => {
  let fake: FakeIpc;
  beforeEach(() => {
    fake = installFakeIpc();
  });
  const makeStore = (storage: ReturnType<typeof memoryStore>) =>
    createMainStore({ storage, applyTheme() {}, startUpdateCheck() {}, reload() {} });

  it('a checkout whose dialog was closed while it ran still saves the project that was pending', async () => {
    const project = rec('p1', { name: 'Mi plugin', url: 'svn://h/r', username: 'ana' });
    const storage = memoryStore({ [KEY]: JSON.stringify([project]) });
    const store = makeStore(storage);
    const opening = store.checkoutProjects.openProject(project);
    await opening; // empty folder: no command, straight to the checkout dialog
    expect(fake.calls).toEqual([]);
    expect(store.getState()).toMatchObject({ checkoutOpen: true, pendingProject: project });
    const run = store.checkoutProjects.checkout('svn://h/r', '/w/nuevo', 'ana', 'secreta', false);
    store.checkoutProjects.closeCheckout();
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    fake.next('svn_checkout').resolve('Checked out revision 3.');
    await settle();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve({ url: 'svn://h/r', revision: '3', root: 'svn://h/r' });
    await run;
    expect(JSON.parse(storage.getItem(KEY)!)).toEqual([{ ...project, wc: '/w/nuevo' }]);
    expect(storage.getItem(KEY)).not.toContain('secreta');
    expect(store.getState()).toMatchObject({ pendingProject: null, wcPath: '/w/nuevo' });
  });

  it('a project whose folder is the one already open clears the diff and starts no refresh', async () => {
    const storage = memoryStore({ 'dorlemix.wc': '/w/a' });
    const store = makeStore(storage);
    store.start();
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    for (const name of ['svn_check', 'svn_status', 'svn_info']) {
      fake.next(name).resolve(name === 'svn_status' ? [] : name === 'svn_info' ? { url: 'svn://h/a', revision: '2', root: 'svn://h/a' } : '1.14.2');
    }
    await settle();
    const diff = store.fileDiff.selectActive('/w/a/f.txt');
    fake.next('svn_cat').resolve('base');
    fake.next('read_file').resolve('local');
    await diff;
    fake.calls.length = 0;
    const opening = store.checkoutProjects.openProject(rec('p', { wc: '/w/a' }));
    fake.next('svn_info').resolve({ url: 'svn://h/a', revision: '2', root: 'svn://h/a' });
    await opening;
    await settle();
    expect(fake.names().filter((n) => n !== 'plugin:updater|check')).toEqual(['svn_info']);
    expect(store.getState()).toMatchObject({ wcPath: '/w/a', activePath: null, diffBase: '', diffLocal: '', currentProject: rec('p', { wc: '/w/a' }) });
    expect(storage.getItem('dorlemix.lastProject')).toBe('p');
  });

  it('a hand-edited record with a number for its folder and no URL opens the checkout with texts', async () => {
    const odd = { id: 'o', name: 'Raro', wc: 17 } as unknown as Project;
    const store = makeStore(memoryStore({ [KEY]: JSON.stringify([odd]) }));
    const opening = store.checkoutProjects.openProject(odd);
    fake.next('svn_info').reject('svn: E155007: not a working copy');
    await opening;
    expect(fake.calls[0].args).toEqual({ path: '17' });
    expect(store.getState().checkoutInitial).toEqual({ url: '', dir: '17', username: '' });
  });
});
