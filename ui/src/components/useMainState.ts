import { useSyncExternalStore } from 'react';
import type { MainState } from '../app/mainStore';
import { mainStore } from '../app/store';

// The whole main-view state; every view redraws from it.
export function useMainState(): MainState {
  return useSyncExternalStore(mainStore.subscribe, mainStore.getState, mainStore.getState);
}
