// @vitest-environment jsdom
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import '../../testing/dom';
import { BranchesView } from './BranchesView';

const ops = {
  createBranch: async () => undefined,
  switchTo: async () => undefined,
  mergePreview: async () => '',
  merge: async () => undefined,
};

// The buttons of the row that holds the named one, in order, with whether each is enabled.
const rowOf = (name: string) =>
  within(screen.getByRole('button', { name }).parentElement!)
    .getAllByRole('button')
    .map((button) => [button.textContent, !(button as HTMLButtonElement).disabled]);

describe('branches view', () => {
  it('draws the three cards with their fields, placeholders and disabled buttons', () => {
    const { container } = render(<BranchesView {...ops} currentUrl="file:///r/trunk" root="file:///r" busy={false} />);
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual([
      'Crear rama / tag',
      'Switch (cambiar la working copy de rama)',
      'Merge',
    ]);
    const destination = screen.getByLabelText('Destino (URL)');
    expect(destination).toHaveAttribute('placeholder', 'file:///r/branches/mi-rama');
    expect(destination).toHaveValue('file:///r/branches/');
    expect(screen.getByRole('button', { name: 'Crear' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Switch' })).toBeEnabled();
    expect(screen.getByLabelText('Revisiones (opcional)')).toHaveAttribute('placeholder', 'vacío = automático · 5 = un cambio · 3:8 = rango');
    expect(rowOf('Merge')).toEqual([
      ['Previsualizar (dry-run)', true],
      ['Merge', true],
    ]);
    expect(screen.getByText('Tras un merge, los conflictos aparecen en «Cambios» para resolverlos.')).toBeVisible();
    expect(screen.queryByRole('combobox')).toBeNull(); // no branch names read yet
    // No preview has run, so no preview text.
    expect(container.querySelector('pre')).toBeNull();
  });

  it('without a root starts with an empty destination whose placeholder is "/branches/mi-rama"; busy disables all', () => {
    render(<BranchesView {...ops} currentUrl="file:///r/trunk" root="" busy />);
    const destination = screen.getByLabelText('Destino (URL)');
    expect(destination).toHaveAttribute('placeholder', '/branches/mi-rama');
    expect(destination).toHaveValue('');
    expect(screen.getByRole('button', { name: 'Switch' })).toBeDisabled();
    expect(rowOf('Merge')).toEqual([
      ['Previsualizar (dry-run)', false],
      ['Merge', false],
    ]);
  });
});
