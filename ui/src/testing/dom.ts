// Shared by the tests that draw views into a document (those files pick the jsdom environment):
// jest-dom's matchers on expect, and an empty document again after every test.
import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';

afterEach(cleanup);
