// The Branches tab: create a branch or tag, switch the working copy, merge with a dry-run preview.
import { useEffect } from 'react';
import { useModel } from '../../components/useModel';
import {
  BranchesModel,
  destinationPlaceholder,
  pickerOptions,
  previewText,
  type BranchOperations,
  type BranchesState,
} from './branchesModel';

export interface BranchesViewProps extends BranchOperations {
  currentUrl: string;
  root: string;
  busy: boolean;
}

function BranchPicker({ options, onPick }: { options: { label: string; value: string }[]; onPick(url: string): void }) {
  return (
    <select
      title="Elegir una rama existente"
      value=""
      onChange={(e) => {
        if (e.target.value !== '') onPick(e.target.value);
      }}
    >
      {options.map((option, i) => (
        <option key={i} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

type Field = 'copySource' | 'copyDestination' | 'copyMessage' | 'switchUrl' | 'mergeSource' | 'mergeRevisions';

export function BranchesView(props: BranchesViewProps) {
  const { currentUrl, root, busy } = props;
  const [state, model] = useModel(() => new BranchesModel(currentUrl, root, props));
  useEffect(() => model.setRoot(root), [model, root]);

  const input = (field: Field, placeholder?: string) => (
    <input value={state[field] as BranchesState[Field]} placeholder={placeholder} onChange={(e) => model.edit(field, e.target.value)} />
  );
  const options = pickerOptions(root, state.branchNames);
  const showPicker = state.branchNames.length > 0;

  return (
    <div className="branch-tools">
      <section className="tool-card">
        <h3>Crear rama / tag</h3>
        <label>
          Origen (URL)
          {input('copySource')}
        </label>
        <label>
          Destino (URL)
          {input('copyDestination', destinationPlaceholder(root))}
        </label>
        <label>
          Mensaje
          {input('copyMessage')}
        </label>
        <div className="row">
          <button className="primary" disabled={!model.canCreate(busy)} onClick={() => void model.create()}>
            Crear
          </button>
        </div>
      </section>

      <section className="tool-card">
        <h3>Switch (cambiar la working copy de rama)</h3>
        <label>
          URL destino
          {input('switchUrl')}
        </label>
        {showPicker && <BranchPicker options={options} onPick={(url) => model.edit('switchUrl', url)} />}
        <div className="row">
          <button disabled={!model.canSwitch(busy)} onClick={() => void model.switchTo()}>
            Switch
          </button>
        </div>
      </section>

      <section className="tool-card">
        <h3>Merge</h3>
        <label>
          Rama origen (URL)
          {input('mergeSource')}
        </label>
        {showPicker && <BranchPicker options={options} onPick={(url) => model.edit('mergeSource', url)} />}
        <label>
          Revisiones (opcional)
          {input('mergeRevisions', 'vacío = automático · 5 = un cambio · 3:8 = rango')}
        </label>
        <div className="row">
          <button disabled={!model.canPreview(busy)} onClick={() => void model.preview()}>
            {state.previewRunning ? 'Calculando…' : 'Previsualizar (dry-run)'}
          </button>
          <button className="primary" disabled={!model.canMerge(busy)} onClick={() => void model.merge()}>
            Merge
          </button>
        </div>
        {state.previewResult !== null && <pre className="diff merge-preview">{previewText(state.previewResult)}</pre>}
        <p className="muted">Tras un merge, los conflictos aparecen en «Cambios» para resolverlos.</p>
      </section>
    </div>
  );
}
