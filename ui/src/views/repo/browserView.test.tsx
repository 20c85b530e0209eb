// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, onTestFinished, vi } from 'vitest';
import { measureBoxesAs } from '../../testing/dom';
import type { ListEntry } from '../../bridge/types';

const listing = vi.hoisted(() => ({ entries: [] as ListEntry[] }));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<typeof import('../../bridge/commands')>()),
  svn_list: async () => listing.entries,
  svn_cat: async () => 'contenido',
  svn_blame: async () => [],
  svn_log: async () => [],
}));

const { RepoBrowser } = await import('./RepoBrowser');

const entry = (name: string, kind: string): ListEntry => ({ name, kind, revision: '7', author: 'luis', date: null, size: null });

describe('repository browser', () => {
  it('of 5,000 entries draws only the rows in view, folders first, and a click opens the row drawn', async () => {
    measureBoxesAs(600);
    listing.entries = [
      ...Array.from({ length: 4999 }, (_, n) => entry(`archivo-${String(n).padStart(4, '0')}.php`, 'file')),
      entry('zeta', 'dir'),
    ];
    render(<RepoBrowser root="file:///repo" url={null} />);
    expect(await screen.findByText('zeta')).toBeVisible();
    const drawn = screen.getAllByRole('listitem');
    expect(drawn.length).toBeGreaterThan(20);
    expect(drawn.length).toBeLessThan(80);
    expect(drawn[0]).toHaveTextContent('zeta');
    expect(screen.queryByText('archivo-4998.php')).toBeNull();
    // The last rows come into view when the box is scrolled to the end.
    const box = screen.getByRole('list').parentElement!;
    Object.defineProperty(box, 'scrollTop', { configurable: true, value: 5000 * 24 - 600 });
    fireEvent.scroll(box);
    fireEvent.click(screen.getByText('archivo-4998.php'));
    expect(await screen.findByRole('heading', { name: 'archivo-4998.php' })).toBeVisible();
  });

  it('makes only the rows that fit its box when a listing arrives, none for a guessed height', async () => {
    measureBoxesAs(240); // ten rows of 24 px, six spare on each side, in steps of ten: rows 0..19
    listing.entries = Array.from({ length: 5000 }, (_, n) => entry(`f-${String(n).padStart(4, '0')}.php`, 'file'));
    const create = vi.spyOn(document, 'createElement');
    onTestFinished(() => create.mockRestore());
    render(<RepoBrowser root="file:///repo" url={null} />);
    expect(await screen.findByText('f-0000.php')).toBeVisible();
    expect(screen.getAllByRole('listitem')).toHaveLength(20);
    expect(create.mock.calls.filter(([tag]) => tag === 'li')).toHaveLength(20);
  });
});
