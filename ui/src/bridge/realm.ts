// Host name of a credential realm as svn prints it: "<scheme://host[:port]> description".
const REALM_HOST = /^<[A-Za-z+]+:\/\/([^:>/]+)/;

export function realmHost(realm: string): string {
  const match = REALM_HOST.exec(realm);
  return match ? match[1] : realm;
}
