const AUTH_NEEDLES = ['authoriz', 'authenticat', 'e170001', 'e215004', 'forbidden', 'credentials'];

// Whether svn refused the operation for want of (valid) credentials.
export function isAuthFailure(text: string): boolean {
  const lower = text.toLowerCase();
  return AUTH_NEEDLES.some((needle) => lower.includes(needle));
}
