// Host name of a credential realm as svn prints it: "<scheme://host[:port]> description".
const REALM_HOST = /^<[A-Za-z+]+:\/\/([^:>/]+)/;

export function realmHost(realm: string): string {
  const match = REALM_HOST.exec(realm);
  return match ? match[1] : realm;
}

// svn names a server's port in its realms even when it is the scheme's default one.
const DEFAULT_PORTS: Readonly<Record<string, string>> = { http: '80', https: '443', svn: '3690' };

// The server a URL talks to, as "scheme://host:port" (lower case, the default port written out),
// so that a URL and a realm of the same server compare equal. A file:// URL, a local path or
// anything else that names no host answers null: no server, nothing to authenticate to. As in svn
// (and the back end's rule), the last '@' of the authority ends the user part.
export function urlServer(url: string | null | undefined): string | null {
  const match = /^([A-Za-z][A-Za-z0-9+.-]*):\/\/(?:[^/?#]*@)?(\[[^\]]*\]|[^:/?#]*)(?::(\d*))?(?:[/?#]|$)/.exec(
    (url ?? '').trim(),
  );
  if (!match) return null;
  const scheme = match[1].toLowerCase();
  const host = match[2].toLowerCase();
  if (scheme === 'file' || host === '') return null;
  const port = match[3] ? String(Number(match[3])) : (DEFAULT_PORTS[scheme] ?? '');
  return port === '' ? `${scheme}://${host}` : `${scheme}://${host}:${port}`;
}

// The server a realm "<scheme://host:port> description" was stored for, or null.
export function realmServer(realm: string): string | null {
  const match = /^<([^>]*)>/.exec(realm);
  return match ? urlServer(match[1]) : null;
}
