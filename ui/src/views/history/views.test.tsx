// @vitest-environment jsdom
import { fireEvent, getDefaultNormalizer, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import '../../testing/dom';
import { HistoryView } from './HistoryView';
import { RevisionList } from '../../components/revisions/RevisionList';

const HOSTILE = '<img src=x onerror="alert(1)">';
const noop = () => undefined;

// What a text stands alone as, with the list it would otherwise stand in missing.
const onlyText = (text: string) => {
  expect(screen.getByText(text)).toBeVisible();
  expect(screen.queryByRole('list')).toBeNull();
};

describe('revision list', () => {
  it('shows the loading and empty texts', () => {
    const loading = render(<RevisionList entries={[]} loading />);
    onlyText('Cargando historial…');
    loading.unmount();
    render(<RevisionList entries={[]} loading={false} />);
    onlyText('Sin revisiones.');
  });

  it('draws outside texts as text; items are clickable only with an action', () => {
    const entries = [
      { revision: '9', author: HOSTILE, date: HOSTILE, msg: `${HOSTILE}\nsegunda` },
      { revision: '8', author: null, date: null, msg: '  \n ' },
    ];
    const onSelect = vi.fn();
    const withAction = render(<RevisionList entries={entries} loading={false} onSelect={onSelect} />);
    expect(screen.queryByRole('img')).toBeNull();
    const items = screen.getAllByRole('listitem');
    expect(within(items[0]).getByText(`${HOSTILE}\nsegunda`, { normalizer: getDefaultNormalizer({ collapseWhitespace: false }) })).toBeVisible();
    for (const item of items) {
      expect(item).toHaveClass('clickable');
      expect(item).toHaveAttribute('title', 'Ver cambios de esta revisión');
    }
    fireEvent.click(items[1]);
    expect(onSelect).toHaveBeenCalledWith('8');
    // No author shows as such, no date shows nothing, no message shows in emphasis.
    expect(items[1]).toHaveTextContent(/^r8\(sin autor\)\(sin mensaje\)$/);
    expect(within(items[1]).getByText('(sin mensaje)').tagName).toBe('EM');
    withAction.unmount();
    render(<RevisionList entries={entries} loading={false} />);
    for (const item of screen.getAllByRole('listitem')) {
      expect(item).not.toHaveClass('clickable');
      expect(item).not.toHaveAttribute('title');
    }
  });
});

describe('comparison bar', () => {
  it('has its texts in order and a button enabled only when allowed', () => {
    const props = {
      entries: [],
      loading: false,
      rangeFrom: ' 5 ',
      rangeTo: '',
      onRangeFrom: noop,
      onRangeTo: noop,
      onCompare: noop,
      onSelectRevision: noop,
    };
    const off = render(<HistoryView {...props} canCompare={false} />);
    const compare = screen.getByRole('button', { name: 'Comparar' });
    expect(compare).toBeDisabled();
    const bar = compare.parentElement!;
    expect(Array.from(bar.children, (el) => el.getAttribute('placeholder') ?? el.textContent)).toEqual([
      'Comparar revisiones:',
      'r desde',
      '→',
      'r hasta',
      'Comparar',
    ]);
    expect(within(bar).getByPlaceholderText('r desde')).toHaveValue(' 5 ');
    expect(within(bar).getByPlaceholderText('r hasta')).toHaveValue('');
    off.unmount();
    render(<HistoryView {...props} canCompare />);
    expect(screen.getByRole('button', { name: 'Comparar' })).toBeEnabled();
  });
});
