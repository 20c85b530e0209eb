// The commit message and button. The message is this box's own state: it starts empty each time the
// Changes tab is shown and is emptied as soon as the button is pressed; a commit that fails puts it
// back, since the text the user typed would otherwise be lost.
import { useEffect, useRef, useState } from 'react';
import { canCommit, messageAfterCommit } from './changesModel';

export interface CommitBoxProps {
  selectedCount: number;
  busy: boolean;
  // `committed` is called once, when it is known whether the commit went through.
  onCommit(message: string, committed: (done: boolean) => void): void;
}

export function CommitBox({ selectedCount, busy, onCommit }: CommitBoxProps) {
  const [message, setMessage] = useState('');
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  return (
    <div className="commit-panel">
      <textarea
        rows={3}
        placeholder="Mensaje del commit…"
        value={message}
        onChange={(event) => setMessage(event.target.value)}
      />
      <button
        disabled={!canCommit(selectedCount, message, busy)}
        onClick={() => {
          const sent = message;
          setMessage('');
          onCommit(sent, (done) => {
            if (shown.current) setMessage((current) => messageAfterCommit(current, sent, done));
          });
        }}
      >
        Commit ({selectedCount})
      </button>
    </div>
  );
}
