import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it, vi } from 'vitest';
import { createMainStore } from '../../app/mainStore';
import { loadSettings } from '../../app/settings';
import { memoryStore } from '../../app/storage';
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
    store.saveSettings(...savedRecord(initial, { ...draftFrom(initial), theme: 'dark' }));
    expect(storage.getItem('dorlemix.settings')).toBe('{"theme":"dark","lang":"es","externalTool":"code"}');
    expect(applyTheme).toHaveBeenLastCalledWith('dark');
    expect(reload).not.toHaveBeenCalled();
    expect(store.getState().settingsOpen).toBe(false);
    store.saveSettings(...savedRecord(store.getState().settings, { theme: 'auto', lang: 'en', externalTool: '' }));
    expect(reload).toHaveBeenCalledOnce();
    expect(loadSettings(storage)).toStrictEqual({ theme: 'auto', lang: 'en', externalTool: '' });
  });
});

describe('layout', () => {
  it('title, the two lists in order, the tool field and its placeholder, the actions', () => {
    const html = renderToStaticMarkup(
      <SettingsDialog initial={{ theme: 'dark', lang: 'en', externalTool: 'meld' }} onClose={() => {}} onSave={() => {}} />,
    );
    expect(html).toContain('<div class="modal" role="dialog"><h2>Ajustes</h2><label>Tema<select>');
    expect(html).toContain(
      '<option value="auto">Automático (sistema)</option><option value="light">Claro</option><option value="dark" selected="">Oscuro</option>',
    );
    expect(html).toContain('<label>Idioma (recarga la app)<select><option value="es">Español</option><option value="en" selected="">English</option></select>');
    expect(html).toContain(
      '<label>Herramienta externa (diff/merge/editor)<input type="text" placeholder="p.ej. &quot;code&quot; o &quot;C:\\\\Program Files\\\\...\\\\tool.exe&quot;" value="meld"/>',
    );
    expect(html).toContain('<div class="modal-actions"><button>Cancelar</button><button class="primary">Guardar</button></div>');
  });
});
