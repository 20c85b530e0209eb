// What the About dialog shows, from the version text and the shared update state.
import { openUrl } from '../../bridge/plugins';
import type { UpdateState } from '../../updates/updateStore';

export const MAKER_SITE = 'https://dorlemix.com';
export const MAKER_SITE_LABEL = 'dorlemix.com';

// The shell opens the site with the system; its answer and any failure are ignored.
export function openMakerSite(): Promise<void> {
  return openUrl(MAKER_SITE).then(
    () => undefined,
    () => undefined,
  );
}

// Empty while the version query runs (and when it answers an empty text).
export const versionLine = (version: string) => `Versión ${version === '' ? '…' : version}`;

// The version text once the query ends: its answer, or "?" when it fails.
export async function fetchVersion(query: () => Promise<unknown>): Promise<string> {
  try {
    const answer = await query();
    return typeof answer === 'string' ? answer : '?';
  } catch {
    return '?';
  }
}

type CheckState = Pick<UpdateState, 'checked' | 'checking' | 'pending' | 'checkFailure'>;

export const UP_TO_DATE = 'Estás en la última versión.';
export const CHECK_FAILED = 'No se ha podido comprobar si hay actualizaciones. Inténtalo más tarde.';

// The line under the credit once a check has ended: up to date only when the check answered; a
// failed check the user asked for says so; a failed start-up check says nothing.
export function checkLine(u: CheckState): string | null {
  if (!u.checked || u.checking || u.pending !== null) return null;
  if (u.checkFailure === 'asked') return CHECK_FAILED;
  return u.checkFailure ? null : UP_TO_DATE;
}

export const checkButton = (u: CheckState) => ({
  label: u.checking ? 'Buscando…' : 'Buscar actualizaciones',
  disabled: u.checking,
});
