// The editor floor: Velmo's page entry with the app left out. It loads and runs what the app's
// entry loads before its first view (the start mark, React, the code editor set up with the same
// parts, workers, language and themes, the app's style sheet) and draws one heading, so that
// bench/page/start_bench.py can tell the app's own first render from what every start pays.
import '../src/startMark';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../src/editor/setup';
import '../src/styles/app.css';

performance.mark('velmo:start');

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <h1>Velmo</h1>
  </StrictMode>,
);
