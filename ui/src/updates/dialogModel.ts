// What the Update dialog and the header button show for an update state.
import type { UpdateState } from './updateStore';

export const texts = {
  available: 'Hay una versión nueva disponible.',
  noNotes: 'Sin notas para esta versión.',
  downloading: 'Descargando…',
  installError: 'La actualización se ha instalado, pero no se ha podido reiniciar la app. Ciérrala y vuelve a abrirla.',
  downloadError: 'No se ha podido descargar la actualización. Inténtalo más tarde; la app sigue funcionando igual.',
  notAuthentic:
    'El paquete descargado no es auténtico: su firma no se ha podido verificar. No se ha instalado nada; la app sigue funcionando igual.',
  restartWindows: 'La actualización se ha instalado; reinicia Windows para terminar.',
  warning:
    'Se descargará, se instalará y la app se reiniciará. Tus proyectos y tus ajustes se mantienen. No lo hagas con un commit a medias.',
  packageManager: 'Velmo se instaló con un paquete del sistema: actualiza con el gestor de paquetes.',
  notNow: 'Ahora no',
  install: 'Actualizar y reiniciar',
  installing: 'Instalando…',
} as const;

// The header button's label, or null while no update is available.
export function updateButtonLabel(state: UpdateState): string | null {
  return state.checked && state.pending !== null ? `Actualizar ${state.pending.version}` : null;
}

export interface UpdateDialogModel {
  heading: string;
  notes: string | null; // null: show texts.noNotes
  progressText: string | null;
  errorText: string | null;
  noticeText: string | null;
  primaryLabel: string;
  // A packaged install: the package manager updates it, so the dialog offers no install.
  installOffered: boolean;
  buttonsDisabled: boolean;
  overlayCloses: boolean;
}

// Null while there is no pending update: the dialog then draws nothing.
export function updateDialogModel(state: UpdateState): UpdateDialogModel | null {
  const pending = state.pending;
  if (pending === null) return null;
  let progressText: string | null = null;
  if (state.installing) {
    progressText =
      state.progress === null || state.progress === undefined ? texts.downloading : `${texts.downloading} ${state.progress}%`;
  }
  const errorText =
    state.error === 'install'
      ? texts.installError
      : state.error === 'download'
        ? texts.downloadError
        : state.error === 'notAuthentic'
          ? texts.notAuthentic
          : null;
  return {
    heading: `Velmo ${pending.version}`,
    notes: pending.notes !== '' ? pending.notes : null,
    progressText,
    errorText,
    noticeText: state.error === 'restartWindows' ? texts.restartWindows : null,
    primaryLabel: state.installing ? texts.installing : texts.install,
    installOffered: pending.packageManaged !== true,
    buttonsDisabled: state.installing,
    overlayCloses: !state.installing,
  };
}
