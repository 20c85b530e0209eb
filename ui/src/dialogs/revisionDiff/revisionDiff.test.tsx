// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import '../../testing/dom';
import { RevisionDiffWindow } from './RevisionDiffWindow';

describe('revision diff window', () => {
  it('a diff that could not be loaded says so, never "Sin diferencias."', () => {
    render(<RevisionDiffWindow title="Diff r5 → r999" text="" loading={false} failed={true} onClose={() => undefined} />);
    expect(screen.getByText('No se ha podido cargar el diff.')).toBeInTheDocument();
    expect(screen.queryByText('Sin diferencias.')).toBeNull();
    cleanup();
    render(<RevisionDiffWindow title="Diff r5 → r6" text="" loading={false} failed={false} onClose={() => undefined} />);
    expect(screen.getByText('Sin diferencias.')).toBeInTheDocument();
  });
});
