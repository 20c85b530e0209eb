// @vitest-environment jsdom
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { measureBoxesAs } from '../../testing/dom';
import { TrunkChangesView } from './TrunkChangesView';

describe('trunk changes of a vendor folder', () => {
  it('draws only the rows in view of 20,000, in the order A, M, D', () => {
    measureBoxesAs(1000);
    const files = (prefix: string, n: number) => Array.from({ length: n }, (_, i) => `${prefix}/lib-${i}.php`);
    const plan = { added: files('vendor/nuevo', 19000), modified: files('src', 900), deleted: files('viejo', 100) };
    render(
      <TrunkChangesView plan={plan} selectedPath="vendor/nuevo/lib-1.php" trunkText="" sourceText="" diffLoading={false} onSelect={() => {}} />,
    );
    const list = screen.getByRole('list');
    const rows = within(list).getAllByRole('listitem');
    const drawn = rows.length;
    expect(drawn).toBeGreaterThan(20);
    expect(drawn).toBeLessThan(80);
    const [first, second] = rows;
    expect(first).toHaveAttribute('aria-posinset', '1');
    expect(first).toHaveAttribute('aria-setsize', '20000');
    expect(first).not.toHaveClass('active');
    expect(Array.from(first.children, (part) => [part.textContent, part.className, part.getAttribute('title')])).toEqual([
      ['A', 'badge s-add', 'nuevo en el origen'],
      ['vendor/nuevo/lib-0.php', 'path', null],
    ]);
    expect(second).toHaveClass('active');
    expect(second).toHaveAttribute('aria-posinset', '2');
    expect(second).toHaveAttribute('aria-setsize', '20000');
    expect(screen.queryByText('viejo/lib-99.php')).toBeNull();
    expect(list.style.getPropertyValue('--rows-below')).toBe(`${(20000 - drawn) * 24}px`);
  });
});
