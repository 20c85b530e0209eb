// The editor package ships no types for its find box's module; the page only patches its class.
declare module 'monaco-editor/editor/contrib/find/browser/findWidget.js' {
  export const FindWidget: unknown;
}
