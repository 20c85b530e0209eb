import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { TrunkChangesView } from './TrunkChangesView';

describe('trunk changes of a vendor folder', () => {
  it('draws only the rows in view of 20,000, in the order A, M, D', () => {
    const files = (prefix: string, n: number) => Array.from({ length: n }, (_, i) => `${prefix}/lib-${i}.php`);
    const plan = { added: files('vendor/nuevo', 19000), modified: files('src', 900), deleted: files('viejo', 100) };
    const html = renderToStaticMarkup(
      <TrunkChangesView plan={plan} selectedPath="vendor/nuevo/lib-1.php" trunkText="" sourceText="" diffLoading={false} onSelect={() => {}} />,
    );
    const drawn = html.match(/<li /g)?.length ?? 0;
    expect(drawn).toBeGreaterThan(20);
    expect(drawn).toBeLessThan(80);
    expect(html).toContain('<li aria-posinset="1" aria-setsize="20000"><span class="badge s-add" title="nuevo en el origen">A</span><span class="path">vendor/nuevo/lib-0.php</span></li>');
    expect(html).toContain('<li class="active" aria-posinset="2" aria-setsize="20000">');
    expect(html).not.toContain('viejo/lib-99.php');
    expect(html).toContain(`--rows-below:${(20000 - drawn) * 24}px`);
  });
});
