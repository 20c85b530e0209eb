// The page's linter: ESLint's and typescript-eslint's recommended rules, React's hook rules, and
// the direction of imports between the page's folders. bridge/ talks to the back end; app/ holds
// the state and logic on top of it; components/, views/, dialogs/ and editor/ draw it, as do the
// update dialog's views (updates/ is a feature of its own: its store is logic, its views draw).
// State never imports what draws it.
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

const drawing = ['components', 'views', 'dialogs', 'editor', 'updates/UpdateViews', 'updates/index'];
const noImportsOf = (folders) => ({
  'no-restricted-imports': [
    'error',
    {
      patterns: folders.map((folder) => ({
        group: [`**/${folder}/**`, `**/${folder}`],
        message: `This folder sits below ${folder}: it must not import from it.`,
      })),
    },
  ],
});

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  { files: ['src/bridge/**/*.{ts,tsx}'], rules: noImportsOf(['app', ...drawing]) },
  { files: ['src/app/**/*.{ts,tsx}'], rules: noImportsOf(drawing) },
);
