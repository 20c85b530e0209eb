import { useState } from 'react';
import { loadProjects, newProject, removeProject, saveProject, type Project } from '../../app/projects';
import { appStorage } from '../../app/store';
import type { KeyValueStore } from '../../app/storage';
import { pickFolder } from '../../bridge/plugins';
import { Modal } from '../../components/Modal';
import { canSave, editableCopy, EMPTY_LIST_TEXT, formHeading, projectLines, recordToSave, URL_PLACEHOLDER } from './projectsModel';

export interface ProjectsDialogProps {
  onClose: () => void;
  onOpen: (project: Project) => void;
  storage?: KeyValueStore;
}

// The project list: read from storage each time the dialog is shown, replaced by what each change
// writes. "Abrir" hands the record to the main view, which closes the dialog first.
export function ProjectsDialog({ onClose, onOpen, storage = appStorage }: ProjectsDialogProps) {
  const [shown, setShown] = useState<Project[]>(() => loadProjects(storage));
  const [edited, setEdited] = useState<Project | null>(null);

  const edit = (patch: Partial<Project>) => setEdited((copy) => (copy ? { ...copy, ...patch } : copy));
  const save = () => {
    if (edited === null || !canSave(edited)) return;
    setShown(saveProject(storage, recordToSave(edited)));
    setEdited(null);
  };
  const choose = async () => {
    try {
      const folder = await pickFolder();
      if (folder !== null) edit({ wc: folder });
    } catch {
      // A picker that cannot open changes nothing, like a cancelled one.
    }
  };

  return (
    <Modal className="wide" onOverlayClick={onClose}>
      <div className="modal-head">
        <h2>Proyectos</h2>
        <button onClick={onClose}>Cerrar</button>
      </div>
      <div className="modal-body">
        {edited === null ? (
          <>
            {shown.length === 0 && <p className="muted">{EMPTY_LIST_TEXT}</p>}
            <ul className="project-list">
              {shown.map((project, index) => {
                const lines = projectLines(project);
                return (
                  <li key={index}>
                    <div className="project-info">
                      <strong>{lines.name}</strong>
                      <span className="muted">{lines.url}</span>
                      <span className="muted small">{lines.wc}</span>
                    </div>
                    <div className="project-actions">
                      <button className="primary" onClick={() => onOpen(project)}>
                        Abrir
                      </button>
                      <button onClick={() => setEdited(editableCopy(project))}>Editar</button>
                      <button onClick={() => setShown(removeProject(storage, project.id))}>Borrar</button>
                    </div>
                  </li>
                );
              })}
            </ul>
          </>
        ) : (
          <div className="project-form">
            <h3>{formHeading(shown, edited)}</h3>
            <label>
              Nombre
              <input type="text" autoFocus value={edited.name} onChange={(e) => edit({ name: e.target.value })} />
            </label>
            <label>
              URL del repositorio
              <input
                type="text"
                placeholder={URL_PLACEHOLDER}
                value={edited.url}
                onChange={(e) => edit({ url: e.target.value })}
              />
            </label>
            <label>
              Ruta local (vacío = pedir carpeta y hacer checkout al abrir)
              <div className="row">
                <input type="text" value={edited.wc} onChange={(e) => edit({ wc: e.target.value })} />
                <button type="button" onClick={() => void choose()}>
                  Elegir…
                </button>
              </div>
            </label>
            <label>
              Usuario (opcional)
              <input type="text" value={edited.username ?? ''} onChange={(e) => edit({ username: e.target.value })} />
            </label>
            <div className="modal-actions">
              <button onClick={() => setEdited(null)}>Cancelar</button>
              <button className="primary" disabled={!canSave(edited)} onClick={save}>
                Guardar
              </button>
            </div>
          </div>
        )}
      </div>
      {edited === null && (
        <div className="modal-actions">
          <button className="primary" onClick={() => setEdited(newProject())}>
            + Añadir proyecto
          </button>
        </div>
      )}
    </Modal>
  );
}
