// The dialog frame every dialog uses: a full-window overlay whose own clicks close the dialog,
// and the box, whose clicks never reach the overlay. No key closes a dialog; Tab stays inside the
// box while it is the top-most dialog (focusTrap.ts).
import { useEffect, useRef, type ReactNode, type Ref } from 'react';
import { trapFocus } from './focusTrap';

export interface ModalProps {
  className?: string;
  onOverlayClick?: () => void;
  children: ReactNode;
}

export function Modal(props: ModalProps) {
  const overlay = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (overlay.current && box.current) return trapFocus(overlay.current, box.current);
  }, []);
  return <ModalFrame {...props} overlayRef={overlay} boxRef={box} />;
}

// The markup and its click rules alone, without hooks.
export function ModalFrame({
  className = '',
  onOverlayClick,
  children,
  overlayRef,
  boxRef,
}: ModalProps & { overlayRef?: Ref<HTMLDivElement>; boxRef?: Ref<HTMLDivElement> }) {
  return (
    <div
      ref={overlayRef}
      className="modal-overlay"
      onClick={(e) => {
        if (e.target === e.currentTarget) onOverlayClick?.();
      }}
    >
      <div ref={boxRef} className={className ? `modal ${className}` : 'modal'} role="dialog" onClick={(e) => e.stopPropagation()}>
        {children}
      </div>
    </div>
  );
}
