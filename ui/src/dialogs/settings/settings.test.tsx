// @vitest-environment jsdom
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { createMainStore } from '../../app/mainStore';
import { loadSettings } from '../../app/settings';
import { memoryStore } from '../../app/storage';
import '../../testing/dom';
import { SettingsDialog } from './SettingsDialog';
import { draftFrom, savedRecord } from './settingsModel';

describe('save rules', () => {
  const opened = { theme: 'auto', lang: 'es', externalTool: 'code', legacy: 1 };

  it.each([
    ['nothing changed', { theme: 'auto', lang: 'es', externalTool: 'code' }, false],
    ['theme only', { theme: 'dark', lang: 'es', externalTool: 'code' }, false],
    ['language', { theme: 'auto', lang: 'en', externalTool: 'code' }, true],
    ['tool emptied', { theme: 'auto', lang: 'es', externalTool: '' }, false],
    ['tool with blanks kept as typed', { theme: 'light', lang: 'es', externalTool: '  C:\\Tools\\x.exe ' }, false],
  ])('%s', (_l, draft, reload) => {
    const [record, languageChanged] = savedRecord(opened, draft);
    expect(record).toStrictEqual(draft);
    expect(Object.keys(record)).toEqual(['theme', 'lang', 'externalTool']);
    expect(languageChanged).toBe(reload);
  });

  it('a language chosen and then changed back saves without a reload', () => {
    const draft = { ...draftFrom(opened), lang: 'en' };
    draft.lang = 'es';
    expect(savedRecord(opened, draft)[1]).toBe(false);
  });

  it('the main view stores exactly the three fields, applies the theme and reloads only on a new language', () => {
    const storage = memoryStore({ 'dorlemix.settings': JSON.stringify(opened) });
    const applyTheme = vi.fn();
    const reload = vi.fn();
    const store = createMainStore({ storage, applyTheme, startUpdateCheck() {}, reload });
    const initial = store.getState().settings;
    expect(initial).toMatchObject(opened);
    store.smallDialogs.saveSettings(...savedRecord(initial, { ...draftFrom(initial), theme: 'dark' }));
    expect(storage.getItem('dorlemix.settings')).toBe('{"theme":"dark","lang":"es","externalTool":"code"}');
    expect(applyTheme).toHaveBeenLastCalledWith('dark');
    expect(reload).not.toHaveBeenCalled();
    expect(store.getState().settingsOpen).toBe(false);
    store.smallDialogs.saveSettings(...savedRecord(store.getState().settings, { theme: 'auto', lang: 'en', externalTool: '' }));
    expect(reload).toHaveBeenCalledOnce();
    expect(loadSettings(storage)).toStrictEqual({ theme: 'auto', lang: 'en', externalTool: '' });
  });
});

describe('layout', () => {
  it('title, the two lists in order, the tool field and its placeholder, the actions', () => {
    render(<SettingsDialog initial={{ theme: 'dark', lang: 'en', externalTool: 'meld' }} onClose={() => {}} onSave={() => {}} />);
    const dialog = screen.getByRole('dialog');
    // Heading, then the fields in order, then the actions.
    expect(Array.from(dialog.children, (part) => part.firstChild?.textContent)).toEqual([
      'Ajustes',
      'Tema',
      'Idioma (recarga la app)',
      'Herramienta externa (diff/merge/editor)',
      'Cancelar',
    ]);
    expect(within(dialog).getByRole('heading', { level: 2, name: 'Ajustes' })).toBe(dialog.firstElementChild);
    const choices = (label: string) =>
      within(within(dialog).getByRole('combobox', { name: label }))
        .getAllByRole('option')
        .map((option) => [(option as HTMLOptionElement).value, option.textContent, (option as HTMLOptionElement).selected]);
    expect(choices('Tema')).toEqual([
      ['auto', 'Automático (sistema)', false],
      ['light', 'Claro', false],
      ['dark', 'Oscuro', true],
    ]);
    expect(choices('Idioma (recarga la app)')).toEqual([
      ['es', 'Español', false],
      ['en', 'English', true],
    ]);
    const tool = within(dialog).getByRole('textbox', { name: 'Herramienta externa (diff/merge/editor)' });
    expect(tool).toHaveAttribute('placeholder', 'p.ej. "code" o "C:\\\\Program Files\\\\...\\\\tool.exe"');
    expect(tool).toHaveValue('meld');
    const save = within(dialog).getByRole('button', { name: 'Guardar' });
    expect(within(save.parentElement!).getAllByRole('button').map((b) => [b.textContent, !(b as HTMLButtonElement).disabled])).toEqual([
      ['Cancelar', true],
      ['Guardar', true],
    ]);
  });
});
