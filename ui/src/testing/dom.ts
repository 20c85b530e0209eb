// Shared by the tests that draw views into a document (those files pick the jsdom environment):
// jest-dom's matchers on expect, and an empty document again after every test.
import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach, onTestFinished } from 'vitest';

afterEach(cleanup);

// jsdom lays nothing out, so every box measures 0 pixels high. This gives every element the height
// of a window until the running test ends, for the lists that draw only the rows in view.
export function measureBoxesAs(height: number) {
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => height });
  onTestFinished(() => {
    Reflect.deleteProperty(HTMLElement.prototype, 'clientHeight');
  });
}

// The innermost element whose text contains `part`, however its words are set (code, bold…).
export const textHolder = (part: string) => (_content: string, element: Element | null) =>
  element !== null &&
  (element.textContent ?? '').includes(part) &&
  ![...element.children].some((child) => (child.textContent ?? '').includes(part));
