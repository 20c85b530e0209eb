// Keeps the keyboard focus inside the top-most open dialog: Tab and Shift+Tab wrap around its own
// controls instead of reaching the toolbar behind the overlay, and focus that lands outside it is
// taken back. Only Tab is handled; every other key keeps whatever meaning it had.

const CANDIDATES =
  'a[href], button, input, select, textarea, iframe, [tabindex], [contenteditable]:not([contenteditable="false"])';

// The controls of `box` that Tab can reach, in document order.
export function tabbableIn(box: Element): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(CANDIDATES)].filter(
    (el) =>
      el.tabIndex >= 0 &&
      !el.matches(':disabled') &&
      !(el instanceof HTMLInputElement && el.type === 'hidden') &&
      el.getClientRects().length > 0 &&
      getComputedStyle(el).visibility !== 'hidden',
  );
}

// WebKitGTK reports Shift+Tab with the key "Unidentified" (GTK's ISO_Left_Tab) but the code "Tab".
const isTabKey = (event: KeyboardEvent) => event.key === 'Tab' || event.code === 'Tab';

// Dialogs are drawn bottom to top in document order, so the last overlay is the one on top.
function isTopOverlay(overlay: Element): boolean {
  const overlays = overlay.ownerDocument.querySelectorAll('.modal-overlay');
  return overlays[overlays.length - 1] === overlay;
}

// Installs the trap for the dialog `box` inside `overlay`; answers the function that removes it.
export function trapFocus(overlay: HTMLElement, box: HTMLElement): () => void {
  const doc = overlay.ownerDocument;

  // Focus left on the button that opened the dialog would let Enter or Space start it again
  // behind the overlay; a dialog that focuses none of its own fields starts with nothing focused.
  const active = doc.activeElement;
  if (active instanceof HTMLElement && !box.contains(active)) active.blur();

  // Whether the last Tab went backwards, for focus that still slips out (see onFocusIn).
  let backwards = false;

  function onKeyDown(event: KeyboardEvent): void {
    if (!isTabKey(event) || event.altKey || event.ctrlKey || event.metaKey || !isTopOverlay(overlay)) return;
    backwards = event.shiftKey;
    const stops = tabbableIn(box);
    const current = doc.activeElement;
    if (stops.length === 0) {
      event.preventDefault();
      return;
    }
    const first = stops[0];
    const last = stops[stops.length - 1];
    if (!(current instanceof HTMLElement) || !box.contains(current)) {
      event.preventDefault();
      (event.shiftKey ? last : first).focus();
    } else if (!event.shiftKey && current === last) {
      event.preventDefault();
      first.focus();
    } else if (event.shiftKey && current === first) {
      event.preventDefault();
      last.focus();
    }
  }

  function onFocusIn(event: FocusEvent): void {
    const target = event.target;
    if (!(target instanceof Node) || box.contains(target) || !isTopOverlay(overlay)) return;
    const stops = tabbableIn(box);
    const stop = backwards ? stops[stops.length - 1] : stops[0];
    if (stop) stop.focus();
    else if (target instanceof HTMLElement) target.blur();
  }

  doc.addEventListener('keydown', onKeyDown, true);
  doc.addEventListener('focusin', onFocusIn, true);
  return () => {
    doc.removeEventListener('keydown', onKeyDown, true);
    doc.removeEventListener('focusin', onFocusIn, true);
  };
}
