// How one history entry reads: the author and message fallbacks and the date in the local time zone.
import type { LogEntry } from '../../bridge/types';

// The form svn writes its dates in: UTC, optional fractional seconds, the Z designator. Only this
// form goes to Date; the engine would also accept other shapes, which must be shown as they came.
const SVN_ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?Z$/;

// The instant an svn date names, or null when the text is not in svn's form or names no real
// date and time (month 13, 30 February, hour 24).
export function parseSvnDate(text: string): Date | null {
  const match = SVN_ISO_DATE.exec(text);
  if (!match) return null;
  const [year, month, day, hour, minute, second] = match.slice(1, 7).map(Number);
  const millis = match[7] ? Number(match[7].slice(0, 3).padEnd(3, '0')) : 0;
  const date = new Date(Date.UTC(year, month - 1, day, hour, minute, second, millis));
  const sameFields =
    date.getUTCFullYear() === year &&
    date.getUTCMonth() === month - 1 &&
    date.getUTCDate() === day &&
    date.getUTCHours() === hour &&
    date.getUTCMinutes() === minute &&
    date.getUTCSeconds() === second;
  return sameFields ? date : null;
}

// The date as the list shows it: nothing for no date, the short local date and time of the web
// view's locale for svn's form, anything else as written. `locale` and `timeZone` default to the
// system's (tests fix them).
export function formatLogDate(date: string | null, locale?: string, timeZone?: string): string {
  if (date === null || date === '') return '';
  const instant = parseSvnDate(date);
  if (instant === null) return date;
  return instant.toLocaleString(locale, { dateStyle: 'short', timeStyle: 'short', timeZone });
}

export const authorText = (entry: LogEntry): string => entry.author || '(sin autor)';

// The message trimmed at both ends (inner line breaks kept), or null when nothing is left.
export function messageText(entry: LogEntry): string | null {
  const trimmed = (entry.msg ?? '').trim();
  return trimmed === '' ? null : trimmed;
}
