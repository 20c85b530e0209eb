import { vanishedWcText, type MainState, type MainStore, type TabKey } from './app/mainStore';
import { label } from './app/labels';
import { mainStore } from './app/store';
import { CredentialsPrompt } from './components/CredentialsPrompt';
import { Header } from './components/Header';
import { MissingSvn } from './components/MissingSvn';
import { RevisionDiffWindow } from './dialogs/revisionDiff';
import { BranchesTab } from './components/tabs/BranchesTab';
import { ChangesTab } from './components/tabs/ChangesTab';
import { HistoryTab } from './components/tabs/HistoryTab';
import { RepoTab } from './components/tabs/RepoTab';
import { WordPressTab } from './components/tabs/WordPressTab';
import { AboutDialog } from './dialogs/about';
import { CheckoutDialog } from './dialogs/checkout';
import { ExportDialog } from './dialogs/export';
import { KeychainDialog } from './dialogs/keychain';
import { ProjectsDialog } from './dialogs/projects';
import { PropertiesDialog } from './dialogs/properties';
import { SettingsDialog } from './dialogs/settings';
import { useMainState } from './components/useMainState';
import { UpdateDialog } from './updates';

export function App() {
  const state = useMainState();
  if (state.svnError !== null) return <MissingSvn error={state.svnError} store={mainStore} />;
  return <MainScreen state={state} store={mainStore} />;
}

function tabTitle(tab: TabKey, state: MainState): string {
  switch (tab) {
    case 'changes':
      return `${label('changes')} (${state.statusItems.length})`;
    case 'log':
      return label('history');
    case 'repo':
      return label('repo');
    case 'branches':
      return label('branches');
    case 'wordpress':
      return label('wordpress');
  }
}

function TabBar({ state, store }: { state: MainState; store: MainStore }) {
  const tabs: TabKey[] = ['changes', 'log', 'repo', 'branches'];
  if (state.isWordPressRepo) tabs.push('wordpress');
  return (
    <nav className="tabs">
      {tabs.map((tab) => (
        <button key={tab} className={state.activeTab === tab ? 'on' : ''} onClick={() => store.tabs.selectTab(tab)}>
          {tabTitle(tab, state)}
        </button>
      ))}
    </nav>
  );
}

function TabContent({ state, store }: { state: MainState; store: MainStore }) {
  switch (state.activeTab) {
    case 'changes':
      return <ChangesTab state={state} store={store} />;
    case 'log':
      return <HistoryTab state={state} store={store} />;
    case 'repo':
      return <RepoTab state={state} />;
    case 'wordpress':
      return <WordPressTab state={state} store={store} />;
    default:
      return <BranchesTab state={state} store={store} />;
  }
}

// Without a working copy: the invitation to open one, or, when the open one stopped being a working
// copy, that notice with the two ways to open another.
function EmptyState({ state, store }: { state: MainState; store: MainStore }) {
  if (state.vanishedWc === null) {
    return (
      <div className="empty">
        <p className="muted">{label('openToStart')}</p>
      </div>
    );
  }
  return (
    <div className="empty">
      <p className="muted">{vanishedWcText(state.vanishedWc)}</p>
      <div className="empty-actions">
        <button onClick={store.checkoutProjects.openProjects}>Proyectos…</button>
        <button className="primary" disabled={state.busy} onClick={() => void store.workingCopy.openWorkingCopy()}>
          {label('open')}
        </button>
      </div>
    </div>
  );
}

export function MainScreen({ state, store }: { state: MainState; store: MainStore }) {
  return (
    <main className="app">
      <Header state={state} store={store} />
      <div className={state.loading ? 'loading-bar on' : 'loading-bar'} role="progressbar" />
      {state.wcInfo?.url && (
        <div className="repo-line muted">
          {state.wcInfo.url} · r{state.wcInfo.revision}
        </div>
      )}
      {state.bannerText !== null && (
        <div className="banner error" onClick={store.actionRunner.clearBanner}>
          {state.bannerText}
        </div>
      )}
      {state.wcPath !== null ? (
        <div className="tab-body">
          <TabBar state={state} store={store} />
          <TabContent state={state} store={store} />
        </div>
      ) : (
        <EmptyState state={state} store={store} />
      )}

      {/* Dialogs, bottom to top. */}
      {state.checkoutOpen && (
        <CheckoutDialog
          busy={state.busy}
          initialUrl={state.checkoutInitial.url}
          initialDir={state.checkoutInitial.dir}
          initialUsername={state.checkoutInitial.username}
          onClose={store.checkoutProjects.closeCheckout}
          onCheckout={(url, dir, user, pass, wp) => void store.checkoutProjects.checkout(url, dir, user, pass, wp)}
        />
      )}
      {state.keychainOpen && (
        <KeychainDialog onClose={store.credentials.closeKeychain} onCredentialsSet={store.credentials.keychainCredentialsSet} />
      )}
      {state.projectsOpen && (
        <ProjectsDialog
          onClose={store.checkoutProjects.closeProjects}
          onOpen={(project) => void store.checkoutProjects.openProject(project)}
        />
      )}
      {state.credentialsPromptOpen && (
        <CredentialsPrompt
          url={store.credentials.credentialsPromptUrl()}
          busy={state.credentialsBusy}
          initialUser={store.credentials.credentialsPromptUser()}
          onClose={store.credentials.closeCredentialsPrompt}
          onSubmit={(user, pass) => void store.credentials.submitCredentials(user, pass)}
        />
      )}
      {state.diffWindowTitle !== null && (
        <RevisionDiffWindow
          title={state.diffWindowTitle}
          text={state.diffWindowText}
          loading={state.diffWindowLoading}
          failed={state.diffWindowFailed}
          onClose={store.history.closeDiffWindow}
        />
      )}
      {state.settingsOpen && (
        <SettingsDialog
          initial={state.settings}
          onClose={store.smallDialogs.closeSettings}
          onSave={store.smallDialogs.saveSettings}
        />
      )}
      {state.aboutOpen && <AboutDialog onClose={store.smallDialogs.closeAbout} />}
      {state.updateOpen && <UpdateDialog onClose={store.smallDialogs.closeUpdate} />}
      {state.propertiesPath !== null && (
        <PropertiesDialog
          path={state.propertiesPath}
          onClose={store.smallDialogs.closeProperties}
          onChanged={store.smallDialogs.propertiesChanged}
        />
      )}
      {state.exportOpen && (
        <ExportDialog
          defaultSrc={state.wcInfo?.url ?? ''}
          busy={state.busy}
          onClose={store.smallDialogs.closeExport}
          onExport={(src, dst) => void store.smallDialogs.exportTo(src, dst)}
        />
      )}
    </main>
  );
}
