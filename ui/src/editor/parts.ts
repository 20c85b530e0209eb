// What the page loads of the editor package: its core API, and only the parts the views use. The
// package's main entry would add every editor contribution, about eighty language definitions and
// a language-server client, and all of it would be parsed and run before the first view is drawn.
//
// - the side-by-side diff editor's commands, and the find box (with its keyboard handling);
// - the context menu and its copy entry, the one way besides the keyboard to copy from a viewer;
// - the editor's icon font (the find box's buttons, the diff editor's gutter);
// - colouring for the languages of the language table (languages.ts), each loaded the first time
//   an editor shows that language;
// - the language services for JSON, CSS, HTML and the script languages, whose modes load on first
//   use and then start their workers (workers.ts).
import 'monaco-editor/features/diffEditor/register';
import 'monaco-editor/features/find/register';
import 'monaco-editor/features/contextmenu/register';
import 'monaco-editor/features/clipboard/register';
import 'monaco-editor/features/codicon/register';
import 'monaco-editor/languages/definitions/php/register';
import 'monaco-editor/languages/definitions/javascript/register';
import 'monaco-editor/languages/definitions/typescript/register';
import 'monaco-editor/languages/definitions/css/register';
import 'monaco-editor/languages/definitions/scss/register';
import 'monaco-editor/languages/definitions/less/register';
import 'monaco-editor/languages/definitions/html/register';
import 'monaco-editor/languages/definitions/markdown/register';
import 'monaco-editor/languages/definitions/xml/register';
import 'monaco-editor/languages/definitions/yaml/register';
import 'monaco-editor/languages/definitions/shell/register';
import 'monaco-editor/languages/definitions/sql/register';
import 'monaco-editor/languages/definitions/python/register';
import 'monaco-editor/languages/definitions/ruby/register';
import 'monaco-editor/languages/definitions/go/register';
import 'monaco-editor/languages/definitions/rust/register';
import 'monaco-editor/languages/definitions/java/register';
import 'monaco-editor/languages/definitions/cpp/register';
import 'monaco-editor/languages/definitions/csharp/register';
import 'monaco-editor/languages/definitions/ini/register';
import 'monaco-editor/languages/features/json/register';
import 'monaco-editor/languages/features/css/register';
import 'monaco-editor/languages/features/html/register';
import 'monaco-editor/languages/features/typescript/register';

export * from 'monaco-editor/editor/editor.api';
