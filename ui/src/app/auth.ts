// svn's error codes that mean the server wants (other) credentials: E170001 (svnserve's "Can't get
// username or password", "Password incorrect", "Authorization failed"), E215004 (no credentials
// left to try, as over http after a 401), E175013 (an http 403, "Access to '…' forbidden").
const AUTH_CODES = new Set(['E170001', 'E215004', 'E175013']);

// A repository hook refused the operation; the lines after it are the hook's own output.
const HOOK_FAILURE = 'E165001';

// The code at the start of one of the error lines of svn or of its kin that Velmo runs (a tag is
// copied on the server by svnmucc): "svn: E170001: …", "svnmucc: E175013: …".
const CODED_LINE = /^svn[a-z]*(?:\.exe)?: (E\d{6}):/;

// Whether svn refused the operation for want of (valid) credentials. Only the codes svn puts at
// the start of its error lines count: words in a quoted path, a URL or a hook's output do not.
export function isAuthFailure(text: string): boolean {
  for (const line of text.split(/\r?\n/)) {
    const code = CODED_LINE.exec(line)?.[1];
    if (code === undefined) continue;
    if (code === HOOK_FAILURE) return false;
    if (AUTH_CODES.has(code)) return true;
  }
  return false;
}
