// @vitest-environment jsdom
import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { measureBoxesAs } from '../../testing/dom';
import { installFakeIpc } from '../../bridge/fakeIpc';
import { BlameView } from './BlameView';
import { FileDialog } from './FileDialog';

const HOSTILE = '<img src=x onerror="alert(1)">';
const noop = () => undefined;

describe('blame view', () => {
  it('marks lines without a revision, keeps empty lines and draws content as text', () => {
    const view = render(
      <BlameView
        loading={false}
        lines={[
          { line: 1, revision: '4', author: 'ana', content: HOSTILE },
          { line: 2, revision: '', author: null, content: '' },
        ]}
      />,
    );
    expect(screen.queryByRole('img')).toBeNull();
    // Each row reads revision, author, line number, content.
    const row = (revisionCell: string) => Array.from(screen.getByText(revisionCell).parentElement!.children, (cell) => cell.textContent);
    expect(row('r4')).toEqual(['r4', 'ana', '1', HOSTILE]);
    expect(row('—')).toEqual(['—', '', '2', ' ']);
    view.unmount();
    const loading = render(<BlameView loading lines={[]} />);
    expect(screen.getByText('Cargando blame…')).toBeVisible();
    expect(screen.queryByText('r4')).toBeNull();
    loading.unmount();
    render(<BlameView loading={false} lines={[]} />);
    expect(screen.getByText('Sin contenido.')).toBeVisible();
    expect(screen.queryByText('r4')).toBeNull();
  });

  it('of 10,000 lines draws only the lines in view, and the band follows the scroll', () => {
    measureBoxesAs(540);
    const lines = Array.from({ length: 10000 }, (_, n) => ({ line: n + 1, revision: String(n % 7), author: 'ana', content: `línea ${n + 1}` }));
    render(<BlameView loading={false} lines={lines} />);
    const drawn = () => screen.getAllByRole('listitem').length;
    expect(drawn()).toBeGreaterThan(30);
    expect(drawn()).toBeLessThan(80);
    expect(screen.getByText('línea 1')).toBeVisible();
    expect(screen.queryByText('línea 5000')).toBeNull();
    const below = Number(/^(\d+)px$/.exec(screen.getByRole('list').style.getPropertyValue('--rows-below'))?.[1]);
    expect(below).toBe((10000 - drawn()) * 18);
    // Scrolled to line 5000: that line is drawn, the first is not, the room above stands in for it.
    const box = screen.getByRole('list').parentElement!;
    Object.defineProperty(box, 'scrollTop', { configurable: true, value: 4999 * 18 });
    fireEvent.scroll(box);
    expect(screen.getByText('línea 5000')).toBeVisible();
    expect(screen.queryByText('línea 1')).toBeNull();
    expect(drawn()).toBeLessThan(80);
  });
});

describe('repository file dialog', () => {
  it('a binary file asks svn_cat to tell what it is and shows the notice, not its bytes', async () => {
    const fake = installFakeIpc();
    render(<FileDialog url="file:///r/trunk/binario.bin" onClose={noop} />);
    const call = fake.next('svn_cat');
    expect(call.args).toEqual({ target: 'file:///r/trunk/binario.bin', detect: true });
    await act(async () => call.resolve({ kind: 'binary', text: '', encoding: null }));
    expect(screen.getByText('Sin contenido de texto (¿archivo binario?).')).toHaveClass('muted');
    expect(document.querySelector('.editor-host')).toBeNull();
  });
});
