import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { BranchesView } from './BranchesView';

const ops = {
  createBranch: async () => undefined,
  switchTo: async () => undefined,
  mergePreview: async () => '',
  merge: async () => undefined,
};

describe('branches view', () => {
  it('draws the three cards with their fields, placeholders and disabled buttons', () => {
    const html = renderToStaticMarkup(<BranchesView {...ops} currentUrl="file:///r/trunk" root="file:///r" busy={false} />);
    expect(html.startsWith('<div class="branch-tools"><section class="tool-card"><h3>Crear rama / tag</h3>')).toBe(true);
    expect(html).toContain('<label>Destino (URL)<input placeholder="file:///r/branches/mi-rama" value="file:///r/branches/"/></label>');
    expect(html).toContain('<button class="primary" disabled="">Crear</button>');
    expect(html).toContain('<h3>Switch (cambiar la working copy de rama)</h3>');
    expect(html).toContain('<button>Switch</button>');
    expect(html).toContain('placeholder="vacío = automático · 5 = un cambio · 3:8 = rango"');
    expect(html).toContain('<div class="row"><button>Previsualizar (dry-run)</button><button class="primary">Merge</button></div>');
    expect(html).toContain('<p class="muted">Tras un merge, los conflictos aparecen en «Cambios» para resolverlos.</p>');
    expect(html).not.toContain('<select'); // no branch names read yet
    expect(html).not.toContain('merge-preview');
  });

  it('without a root starts with an empty destination whose placeholder is "/branches/mi-rama"; busy disables all', () => {
    const html = renderToStaticMarkup(<BranchesView {...ops} currentUrl="file:///r/trunk" root="" busy />);
    expect(html).toContain('<label>Destino (URL)<input placeholder="/branches/mi-rama" value=""/></label>');
    expect(html).toContain('<button disabled="">Switch</button>');
    expect(html).toContain('<button disabled="">Previsualizar (dry-run)</button><button class="primary" disabled="">Merge</button>');
  });
});
