import type { MainState, MainStore } from '../../app/mainStore';

// WordPress tab: wc = wcPath, wcUrl = wcInfo.url or "", hasCreds = hasCredentials,
// credsVersion = credentialsVersion, source = wpSource; handlers onBusy = store.setWpBusy,
// onCredentials = store.openKeychain, onSourceChange = store.setWpSource.
export function WordPressTab(_props: { state: MainState; store: MainStore }) {
  return <div className="wp-mode" />;
}
