import type { MainState, MainStore } from '../../app/mainStore';
import { WordPressPanel } from '../../views/wordpress';

// WordPress tab: wc = wcPath, wcUrl = wcInfo.url or "", hasCreds = hasCredentials,
// credsVersion = credentialsVersion, source = wpSource; handlers onBusy = store.setWpBusy,
// onCredentials = store.openKeychain, onSourceChange = store.setWpSource.
export function WordPressTab({ state, store }: { state: MainState; store: MainStore }) {
  if (state.wcPath === null) return null;
  return (
    <WordPressPanel
      wc={state.wcPath}
      wcUrl={state.wcInfo?.url ?? ''}
      hasCreds={state.hasCredentials}
      credsVersion={state.credentialsVersion}
      source={state.wpSource}
      onBusy={store.tabs.setWpBusy}
      onCredentials={store.credentials.openKeychain}
      onSourceChange={store.workingCopy.setWpSource}
    />
  );
}
