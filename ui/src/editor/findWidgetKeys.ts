// Keyboard reach of the editors' find box. While the box is closed none of its controls may take
// the focus; once it opens again they are reachable in their former order.
//
// The editor package already takes the closed box out of the tab order, but the values it puts
// back on opening are the ones it read after closing (all -1), so after the first close every check
// box and button of the box stayed out of reach. Here each opening ends by letting the box apply
// its own enabling rules once more (previous/next stay out of reach without matches, as designed).
// The find box's class and its two private methods belong to the pinned editor version (0.58.0);
// the end-to-end test of the Changes tab checks this in the real window.
import { FindWidget } from 'monaco-editor/editor/contrib/find/browser/findWidget.js';

interface FindWidgetInternals {
  _reveal(...args: unknown[]): void;
  _updateButtons(): void;
}

const APPLIED = Symbol.for('velmo.findWidgetKeys');

export function keepFindBoxControlsReachable(): void {
  const widgetClass = FindWidget as unknown as { prototype: FindWidgetInternals; [APPLIED]?: true };
  if (widgetClass[APPLIED]) return;
  widgetClass[APPLIED] = true;
  const reveal = widgetClass.prototype._reveal;
  widgetClass.prototype._reveal = function (this: FindWidgetInternals, ...args: unknown[]) {
    reveal.apply(this, args);
    this._updateButtons();
  };
}
