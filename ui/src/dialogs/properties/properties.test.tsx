// @vitest-environment jsdom
import { cleanup, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeIpc, settle, type FakeIpc } from '../../bridge/fakeIpc';
import '../../testing/dom';
import { PropertiesDialogView } from './PropertiesDialog';
import {
  createPropertiesDialog,
  dialogTitle,
  editedValue,
  initialPropertiesState,
  propertyBridgeCalls,
  type PropertiesState,
} from './propertiesModel';

let fake: FakeIpc;
let changed: number;
beforeEach(() => {
  fake = installFakeIpc();
  changed = 0;
});

const TARGET = '/home/ana/wc/src';

async function opened(properties: { name: string; value: string }[]) {
  const dialog = createPropertiesDialog(TARGET, propertyBridgeCalls, () => changed++);
  void dialog.open();
  expect(dialog.getState().loading).toBe(true);
  fake.next('svn_proplist').resolve(properties);
  await settle();
  return dialog;
}

// Draws the dialog for a state, in place of what was drawn before.
const draw = (patch: Partial<PropertiesState>, path = TARGET) => {
  cleanup();
  return render(
    <PropertiesDialogView
      path={path}
      state={{ ...initialPropertiesState, ...patch }}
      model={createPropertiesDialog(path, propertyBridgeCalls, () => {})}
      onClose={() => {}}
    />,
  );
};

describe('title', () => {
  it.each([
    ['/home/ana/wc', 'Propiedades · wc'],
    ['C:\\Users\\ana\\wc', 'Propiedades · wc'],
    ['src/a\\b.php', 'Propiedades · b.php'],
    ['/home/ana/wc/', 'Propiedades · '],
    ['plain', 'Propiedades · plain'],
  ])('%j → %j', (path, title) => expect(dialogTitle(path)).toBe(title));
});

describe('value edits', () => {
  it.each([
    ['same text', 'a', 'a', null],
    ['CRLF value read back with LF', 'a\r\nb\r\n', 'a\nb\n', null],
    ['lone CR read back with LF', 'a\rb', 'a\nb', null],
    ['changed', 'a', 'a ', 'a '],
    ['changed CRLF value', 'a\r\nb', 'a\nc', 'a\nc'],
    ['emptied', 'x', '', ''],
  ])('%s', (_l, value, field, sent) => {
    expect(editedValue({ name: 'p', value }, field)).toBe(sent);
  });

  it('leaving a field unchanged invokes nothing; a change sends propset once, then proplist, then the refresh', async () => {
    const dialog = await opened([{ name: 'svn:eol-style', value: 'native\r\n' }]);
    const entry = dialog.getState().properties[0];
    await dialog.editValue(entry, 'native\n');
    expect(fake.names()).toEqual(['svn_proplist']);
    void dialog.editValue(entry, '  LF\n');
    expect(fake.next('svn_propset').args).toEqual({ path: TARGET, name: 'svn:eol-style', value: '  LF\n' });
    fake.next('svn_propset').resolve('');
    await settle();
    expect(changed).toBe(0);
    fake.next('svn_proplist').resolve([{ name: 'svn:eol-style', value: '  LF\n' }]);
    await settle();
    expect(changed).toBe(1);
    expect(fake.names()).toEqual(['svn_proplist', 'svn_propset', 'svn_proplist']);
    expect(dialog.getState()).toMatchObject({ busy: false, loading: false, generation: 2 });
  });

  it('a refused change shows its text; no re-reading, no refresh', async () => {
    const dialog = await opened([{ name: 'p', value: 'a' }]);
    void dialog.editValue(dialog.getState().properties[0], 'b');
    fake.next('svn_propset').reject("svn: E200009: 'x' is not under version control");
    await settle();
    expect(dialog.getState()).toMatchObject({ busy: false, error: "svn: E200009: 'x' is not under version control" });
    expect(fake.pending('svn_proplist')).toHaveLength(0);
    expect(changed).toBe(0);
  });

  it('a field that loses the focus while another change runs starts its own at once; busy lasts for both', async () => {
    const dialog = await opened([{ name: 'a', value: '1' }, { name: 'b', value: '2' }]);
    const [a, b] = dialog.getState().properties;
    void dialog.editValue(a, '10');
    void dialog.editValue(b, '20');
    expect(fake.pending('svn_propset').map((c) => c.args.name)).toEqual(['a', 'b']);
    fake.next('svn_propset').resolve('');
    await settle();
    fake.next('svn_proplist').resolve([]);
    await settle();
    expect(dialog.getState().busy).toBe(true);
    fake.next('svn_propset').resolve('');
    await settle();
    fake.next('svn_proplist').resolve([]);
    await settle();
    expect(dialog.getState().busy).toBe(false);
    expect(changed).toBe(2);
  });
});

describe('delete and add', () => {
  it('Borrar sends propdel at once', async () => {
    const dialog = await opened([{ name: 'svn:ignore', value: '*.log' }]);
    void dialog.remove('svn:ignore');
    expect(fake.next('svn_propdel').args).toEqual({ path: TARGET, name: 'svn:ignore' });
  });

  it('adds with the name trimmed and the value as typed, then empties both fields before the re-reading', async () => {
    const dialog = await opened([]);
    dialog.setNewName('  svn:keywords ');
    dialog.setNewValue(' Id Rev \n');
    void dialog.add();
    expect(fake.next('svn_propset').args).toEqual({ path: TARGET, name: 'svn:keywords', value: ' Id Rev \n' });
    fake.next('svn_propset').resolve('');
    await settle();
    expect(dialog.getState()).toMatchObject({ newName: '', newValue: '', loading: true });
    fake.next('svn_proplist').resolve([{ name: 'svn:keywords', value: ' Id Rev \n' }]);
    await settle();
    expect(dialog.getState().properties).toHaveLength(1);
  });

  it('a refused add keeps both fields', async () => {
    const dialog = await opened([]);
    dialog.setNewName('svn:mime-type');
    dialog.setNewValue('nope');
    void dialog.add();
    fake.next('svn_propset').reject('svn: E195011: bad mime');
    await settle();
    expect(dialog.getState()).toMatchObject({ newName: 'svn:mime-type', newValue: 'nope', error: 'svn: E195011: bad mime' });
  });

  it('a name of spaces only sends nothing', async () => {
    const dialog = await opened([]);
    dialog.setNewName('   ');
    await dialog.add();
    expect(fake.names()).toEqual(['svn_proplist']);
  });
});

describe('layout', () => {
  it('loading, empty, a rejected first reading', async () => {
    draw({ loading: true });
    expect(screen.getByText('Cargando…')).toBeVisible();
    draw({});
    expect(screen.getByText('Sin propiedades.')).toBeVisible();
    const dialog = createPropertiesDialog(TARGET, propertyBridgeCalls, () => {});
    void dialog.open();
    fake.next('svn_proplist').reject('svn: E155007: no es una working copy');
    await settle();
    draw(dialog.getState());
    const error = screen.getByText('svn: E155007: no es una working copy');
    expect(error).toHaveClass('banner', 'error');
    expect(error.nextElementSibling).toBe(screen.getByText('Sin propiedades.'));
  });

  it('rows: name, Borrar, a field one or three lines high', () => {
    draw({
      properties: [
        { name: 'svn:ignore', value: '*.log\n*.tmp' },
        { name: 'svn:eol-style', value: 'native' },
        { name: 'crlf', value: 'a\r\nb' },
      ],
      busy: true,
    });
    const heading = screen.getByRole('heading', { level: 2, name: 'Propiedades · src' });
    expect(heading.nextElementSibling).toBe(screen.getByRole('button', { name: 'Cerrar' }));
    // Each row: the name in bold, its Borrar, then the value's field.
    const row = (name: string) => {
      const field = screen.getByRole('textbox', { name });
      const head = field.previousElementSibling!;
      const [shownName, remove] = head.children;
      expect([shownName.tagName, shownName.textContent, remove.textContent]).toEqual(['B', name, 'Borrar']);
      expect(remove).toBeDisabled();
      return [field.getAttribute('rows'), (field as HTMLTextAreaElement).value];
    };
    expect(row('svn:ignore')).toEqual(['3', '*.log\n*.tmp']);
    expect(row('svn:eol-style')).toEqual(['1', 'native']);
    expect(row('crlf')[0]).toBe('3');
    expect(screen.getByRole('button', { name: 'Guardar propiedad' })).toBeDisabled();
  });

  it('the add section with its suggestions', () => {
    draw({ newName: ' x ' });
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveClass('modal', 'wide');
    const heading = within(dialog).getByRole('heading', { level: 3, name: 'Añadir propiedad' });
    const name = within(dialog).getByPlaceholderText('nombre (p.ej. svn:ignore)');
    expect(heading.nextElementSibling).toBe(name);
    expect(name).toHaveAttribute('type', 'text');
    expect(name).toHaveValue(' x ');
    // The names the field suggests as the user types.
    const suggestions = (name as HTMLInputElement).list;
    expect(suggestions?.tagName).toBe('DATALIST');
    expect(Array.from(suggestions!.querySelectorAll('option'), (option) => option.value)).toEqual([
      'svn:ignore',
      'svn:externals',
      'svn:keywords',
      'svn:eol-style',
      'svn:mime-type',
      'svn:executable',
      'svn:needs-lock',
    ]);
    const value = within(dialog).getByPlaceholderText('valor');
    expect(value.tagName).toBe('TEXTAREA');
    expect(value).toHaveAttribute('rows', '2');
    expect(value).toHaveValue('');
    expect(within(dialog).getByRole('button', { name: 'Guardar propiedad' })).toBeEnabled();
  });
});
