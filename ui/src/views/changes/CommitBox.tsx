// The commit message and button. The message is this box's own state: it starts empty each time the
// Changes tab is shown and is emptied as soon as the button is pressed, whatever the outcome.
import { useState } from 'react';
import { canCommit } from './changesModel';

export function CommitBox({ selectedCount, busy, onCommit }: { selectedCount: number; busy: boolean; onCommit(message: string): void }) {
  const [message, setMessage] = useState('');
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
          setMessage('');
          onCommit(message);
        }}
      >
        Commit ({selectedCount})
      </button>
    </div>
  );
}
