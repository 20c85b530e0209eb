import type { MainStore } from '../app/mainStore';

// Shown instead of the whole main screen while no usable svn answers.
export function MissingSvn({ error, store }: { error: string; store: MainStore }) {
  return (
    <main className="empty">
      <h1>Velmo</h1>
      <div className="banner error">
        <b>
          No se encontró el cliente <code>svn</code>.
        </b>
        <p>{error}</p>
        <p>
          <button onClick={() => void store.svnSetup.installSvn()}>Instalar svn automáticamente</button>
        </p>
        <p className="muted">
          Usa el gestor de paquetes del sistema (winget / brew / apt·dnf·pacman). Puede pedir permisos de administrador. O
          instálalo a mano:
          <br />
          Windows: <code>winget install --id Slik.Subversion</code> (o TortoiseSVN marcando «command line client tools»).
          <br />
          macOS: <code>brew install subversion</code>.
          <br />
          Linux (Debian/Ubuntu): <code>sudo apt install subversion</code>.
        </p>
      </div>
    </main>
  );
}
