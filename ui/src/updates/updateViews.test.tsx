// @vitest-environment jsdom
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { texts, updateButtonLabel, updateDialogModel } from './dialogModel';
import { Modal, ModalFrame, type ModalProps } from '../components/Modal';
import { textHolder } from '../testing/dom';
import { UpdateDialogView } from './UpdateViews';
import { initialUpdateState, type UpdateState } from './updateStore';

const pending = { version: '0.6.0', notes: 'Arreglos', handle: { rid: 1 } };
const withUpdate: UpdateState = { ...initialUpdateState, checked: true, pending };

describe('header button', () => {
  it.each([
    [initialUpdateState, null],
    [{ ...initialUpdateState, checked: true }, null],
    [{ ...initialUpdateState, pending }, null],
    [withUpdate, 'Actualizar 0.6.0'],
    [{ ...withUpdate, installing: true, progress: 40 }, 'Actualizar 0.6.0'],
  ])('%j', (state, label) => {
    expect(updateButtonLabel(state)).toBe(label);
  });
});

describe('update dialog', () => {
  it.each([
    ['waiting', withUpdate, null, null, 'Actualizar y reiniciar', false],
    ['just pressed', { ...withUpdate, installing: true, progress: 0 }, 'Descargando… 0%', null, 'Instalando…', true],
    ['no size yet', { ...withUpdate, installing: true, progress: null }, 'Descargando…', null, 'Instalando…', true],
    ['13 %', { ...withUpdate, installing: true, progress: 13 }, 'Descargando… 13%', null, 'Instalando…', true],
    ['download failed', { ...withUpdate, error: 'download' }, null, texts.downloadError, 'Actualizar y reiniciar', false],
    ['signature does not verify', { ...withUpdate, error: 'notAuthentic' }, null, texts.notAuthentic, 'Actualizar y reiniciar', false],
    ['restart failed', { ...withUpdate, error: 'install' }, null, texts.installError, 'Actualizar y reiniciar', false],
    ['Windows must restart', { ...withUpdate, error: 'restartWindows' }, null, null, 'Actualizar y reiniciar', false],
  ] as const)('%s', (_name, state, progressText, errorText, primaryLabel, disabled) => {
    const model = updateDialogModel(state as UpdateState)!;
    expect(model.heading).toBe('Velmo 0.6.0');
    expect(model.progressText).toBe(progressText);
    expect(model.errorText).toBe(errorText);
    expect(model.noticeText).toBe(state.error === 'restartWindows' ? texts.restartWindows : null);
    expect(model.primaryLabel).toBe(primaryLabel);
    expect(model.buttonsDisabled).toBe(disabled);
    expect(model.overlayCloses).toBe(!disabled);
  });

  it('draws nothing without a pending update', () => {
    expect(updateDialogModel({ ...initialUpdateState, checked: true })).toBeNull();
    const { container } = render(
      <UpdateDialogView state={{ ...initialUpdateState, checked: true }} onClose={() => {}} onInstall={() => {}} />,
    );
    expect(container).toBeEmptyDOMElement();
  });

  it('shows release notes as text with their line breaks, never as HTML', () => {
    const notes = 'Línea uno\n<img src=x onerror=alert(1)><b>dos</b>';
    render(<UpdateDialogView state={{ ...withUpdate, pending: { ...pending, notes } }} onClose={() => {}} onInstall={() => {}} />);
    const shown = screen.getByText(textHolder('Línea uno'));
    expect(shown.tagName).toBe('P');
    expect(Array.from(shown.childNodes, (node) => (node.nodeName === 'BR' ? '\n' : node.textContent))).toEqual([
      'Línea uno',
      '\n',
      '<img src=x onerror=alert(1)><b>dos</b>',
    ]);
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.queryByText('dos')).toBeNull();
  });

  it('draws its parts in order, with "Sin notas" for empty notes', () => {
    render(
      <UpdateDialogView
        state={{ ...withUpdate, pending: { ...pending, notes: '' }, installing: true, progress: 29 }}
        onClose={() => {}}
        onInstall={() => {}}
      />,
    );
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveClass('modal', 'about');
    expect(within(dialog).getByRole('heading', { level: 2 })).toHaveTextContent(/^Velmo 0\.6\.0$/);
    expect(Array.from(dialog.children, (part) => part.textContent)).toEqual([
      'Velmo 0.6.0',
      texts.available,
      texts.noNotes,
      'Descargando… 29%',
      texts.warning,
      'Ahora noInstalando…',
    ]);
    expect(within(dialog).getByRole('button', { name: 'Ahora no' })).toBeDisabled();
    expect(within(dialog).getByRole('button', { name: 'Instalando…' })).toBeDisabled();
  });

  it('tells that Windows must restart to finish, as a notice and not as an error', () => {
    render(<UpdateDialogView state={{ ...withUpdate, error: 'restartWindows' }} onClose={() => {}} onInstall={() => {}} />);
    const notice = screen.getByText('La actualización se ha instalado; reinicia Windows para terminar.');
    expect(notice).toHaveClass('update-notice');
    expect(notice).not.toHaveClass('update-error');
    expect(screen.queryByText(texts.downloadError)).toBeNull();
    expect(screen.queryByText(texts.installError)).toBeNull();
  });
});

describe('a packaged install', () => {
  it('tells of the update and leaves its install to the package manager', () => {
    const packaged = { ...withUpdate, pending: { ...pending, packageManaged: true as const } };
    render(<UpdateDialogView state={packaged} onClose={() => {}} onInstall={() => {}} />);
    const dialog = screen.getByRole('dialog');
    expect(Array.from(dialog.children, (part) => part.textContent)).toEqual([
      'Velmo 0.6.0',
      texts.available,
      'Arreglos',
      'Velmo se instaló con un paquete del sistema: actualiza con el gestor de paquetes.',
      'Ahora no',
    ]);
    expect(within(dialog).queryByRole('button', { name: 'Actualizar y reiniciar' })).toBeNull();
  });
});

describe('closing the update dialog', () => {
  type Handler = (e: { target: unknown; currentTarget: unknown; stopPropagation(): void }) => void;
  // The view hands its rule to the shared dialog frame; the frame's markup carries the handlers.
  const overlayOf = (state: UpdateState, onClose: () => void) => {
    const modal = UpdateDialogView({ state, onClose, onInstall: () => {} }) as unknown as { type: unknown; props: ModalProps };
    expect(modal.type).toBe(Modal);
    return ModalFrame(modal.props) as unknown as {
      props: { onClick: Handler; children: { props: { onClick: Handler } } };
    };
  };
  const event = (target: unknown, currentTarget: unknown) => ({ target, currentTarget, stopPropagation() {} });

  it.each([
    ['waiting: a click on the overlay closes', withUpdate, 'overlay', 1],
    ['waiting: a click inside does not', withUpdate, 'inside', 0],
    ['after a failure: the overlay closes', { ...withUpdate, error: 'download' }, 'overlay', 1],
    ['installing: a click on the overlay does nothing', { ...withUpdate, installing: true, progress: 0 }, 'overlay', 0],
  ] as const)('%s', (_name, state, where, closes) => {
    let closed = 0;
    const overlay = overlayOf(state as UpdateState, () => (closed += 1));
    const node = {};
    if (where === 'overlay') overlay.props.onClick(event(node, node));
    else overlay.props.children.props.onClick(event({}, node));
    // A click inside reaches the overlay only with another target.
    if (where === 'inside') overlay.props.onClick(event({}, node));
    expect(closed).toBe(closes);
  });
});
