import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { BlameView } from '../repo/BlameView';
import { HistoryView } from './HistoryView';
import { RevisionList } from './RevisionList';

const HOSTILE = '<img src=x onerror="alert(1)">';
const noop = () => undefined;

describe('revision list', () => {
  it('shows the loading and empty texts', () => {
    expect(renderToStaticMarkup(<RevisionList entries={[]} loading />)).toBe('<p class="muted">Cargando historial…</p>');
    expect(renderToStaticMarkup(<RevisionList entries={[]} loading={false} />)).toBe('<p class="muted">Sin revisiones.</p>');
  });

  it('draws outside texts as text; items are clickable only with an action', () => {
    const entries = [
      { revision: '9', author: HOSTILE, date: HOSTILE, msg: `${HOSTILE}\nsegunda` },
      { revision: '8', author: null, date: null, msg: '  \n ' },
    ];
    const withAction = renderToStaticMarkup(<RevisionList entries={entries} loading={false} onSelect={noop} />);
    expect(withAction).not.toContain('<img');
    expect(withAction).toContain('&lt;img src=x onerror=&quot;alert(1)&quot;&gt;\nsegunda');
    expect(withAction).toContain('<li class="clickable" title="Ver cambios de esta revisión">');
    expect(withAction).toContain('<span class="author">(sin autor)</span><span class="date"></span>');
    expect(withAction).toContain('<div class="log-msg"><em>(sin mensaje)</em></div>');
    const without = renderToStaticMarkup(<RevisionList entries={entries} loading={false} />);
    expect(without).not.toContain('clickable');
    expect(without).not.toContain('title=');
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
    const off = renderToStaticMarkup(<HistoryView {...props} canCompare={false} />);
    expect(off).toContain(
      '<div class="range-diff"><span class="muted">Comparar revisiones:</span><input placeholder="r desde" value=" 5 "/>' +
        '<span class="muted">→</span><input placeholder="r hasta" value=""/><button disabled="">Comparar</button></div>',
    );
    expect(renderToStaticMarkup(<HistoryView {...props} canCompare />)).toContain('<button>Comparar</button>');
  });
});

describe('blame view', () => {
  it('marks lines without a revision, keeps empty lines and draws content as text', () => {
    const html = renderToStaticMarkup(
      <BlameView
        loading={false}
        lines={[
          { line: 1, revision: '4', author: 'ana', content: HOSTILE },
          { line: 2, revision: '', author: null, content: '' },
        ]}
      />,
    );
    expect(html).not.toContain('<img');
    expect(html).toContain('<span class="blame-rev">r4</span><span class="blame-author">ana</span><span class="blame-num">1</span>');
    expect(html).toContain('<span class="blame-rev">—</span><span class="blame-author"></span><span class="blame-num">2</span><span class="blame-code"> </span>');
    expect(renderToStaticMarkup(<BlameView loading lines={[]} />)).toBe('<p class="muted">Cargando blame…</p>');
    expect(renderToStaticMarkup(<BlameView loading={false} lines={[]} />)).toBe('<p class="muted">Sin contenido.</p>');
  });
});
