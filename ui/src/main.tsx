// First, so that its mark is the moment the script began to run.
import './startMark';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { mainStore } from './app/store';
// Sets up the code editor (workers, "diff" language, themes) before the first view is drawn.
import './editor/setup';
import './styles/app.css';

// Started before React draws anything, so StrictMode's doubled effects cannot change the order of
// the first commands or send them twice.
performance.mark('velmo:start');
mainStore.start();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
