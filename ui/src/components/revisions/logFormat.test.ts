import { describe, expect, it } from 'vitest';
import { authorText, formatLogDate, messageText, parseSvnDate } from './logFormat';

const entry = (patch: Partial<{ author: string | null; msg: string | null }>) => ({
  revision: '7',
  author: null,
  date: null,
  msg: null,
  ...patch,
});

describe('svn date gate', () => {
  it.each([
    ['2026-12-16T05:31:27.123456Z', Date.UTC(2026, 11, 16, 5, 31, 27, 123)],
    ['2026-01-02T03:04:05Z', Date.UTC(2026, 0, 2, 3, 4, 5)],
    ['2024-02-29T23:59:59.9Z', Date.UTC(2024, 1, 29, 23, 59, 59, 900)],
  ])('reads svn form %s', (text, millis) => {
    expect(parseSvnDate(text)?.getTime()).toBe(millis);
  });

  // Shapes Date itself would accept (or stretch into another day) stay as they came.
  it.each([
    '2026-12-16',
    '2026-12-16T05:31:27',
    '2026-12-16T05:31:27+01:00',
    '2026-12-16 05:31:27Z',
    'Wed Dec 16 2026 05:31:27 GMT',
    '12/16/2026',
    '2026-02-30T10:00:00.000000Z',
    '2026-13-01T10:00:00.000000Z',
    '2026-12-16T24:00:00.000000Z',
    ' 2026-12-16T05:31:27.123456Z',
    'ayer',
  ])('leaves %j to be shown verbatim', (text) => {
    expect(parseSvnDate(text)).toBeNull();
    expect(formatLogDate(text, 'es-ES', 'UTC')).toBe(text);
  });

  it('shows nothing for no date or an empty one', () => {
    expect(formatLogDate(null)).toBe('');
    expect(formatLogDate('')).toBe('');
  });

  it('formats in the short form of the given locale and the local time zone', () => {
    const svnDate = '2026-12-16T23:31:27.000000Z';
    const expected = (locale: string, timeZone: string) =>
      new Date(Date.UTC(2026, 11, 16, 23, 31, 27)).toLocaleString(locale, { dateStyle: 'short', timeStyle: 'short', timeZone });
    expect(formatLogDate(svnDate, 'es-ES', 'Europe/Madrid')).toBe(expected('es-ES', 'Europe/Madrid'));
    // In Madrid it is already the 17th.
    expect(formatLogDate(svnDate, 'es-ES', 'Europe/Madrid')).toContain('17/12/26');
    expect(formatLogDate(svnDate, 'en-US', 'UTC')).toBe(expected('en-US', 'UTC'));
    expect(formatLogDate(svnDate)).toBe(new Date(Date.UTC(2026, 11, 16, 23, 31, 27)).toLocaleString(undefined, { dateStyle: 'short', timeStyle: 'short' }));
  });
});

describe('entry texts', () => {
  it('falls back for a missing author and an empty message; keeps inner line breaks', () => {
    expect(authorText(entry({ author: null }))).toBe('(sin autor)');
    expect(authorText(entry({ author: 'ana' }))).toBe('ana');
    expect(messageText(entry({ msg: null }))).toBeNull();
    expect(messageText(entry({ msg: ' \n\t\n ' }))).toBeNull();
    expect(messageText(entry({ msg: '\n  Primera línea\nsegunda\n\n' }))).toBe('Primera línea\nsegunda');
  });
});
