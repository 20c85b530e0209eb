// The dialog frame every dialog uses: a full-window overlay whose own clicks close the dialog,
// and the box, whose clicks never reach the overlay. No key closes a dialog.
import type { ReactNode } from 'react';

export function Modal({
  className = '',
  onOverlayClick,
  children,
}: {
  className?: string;
  onOverlayClick?: () => void;
  children: ReactNode;
}) {
  return (
    <div
      className="modal-overlay"
      onClick={(e) => {
        if (e.target === e.currentTarget) onOverlayClick?.();
      }}
    >
      <div className={className ? `modal ${className}` : 'modal'} role="dialog" onClick={(e) => e.stopPropagation()}>
        {children}
      </div>
    </div>
  );
}
