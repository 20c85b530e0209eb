// The public Subversion servers of the WordPress plugin and theme directories.
const WORDPRESS_ORG_SVN = /^https?:\/\/(plugins|themes)\.svn\.wordpress\.org\//i;

// True for the bare server URL and everything below it; a longer host that only starts with one of
// those names does not match.
export function isWordPressOrgUrl(url: string | null | undefined): boolean {
  return WORDPRESS_ORG_SVN.test((url ?? '') + '/');
}
