import type { Project } from '../../app/projects';
import { PlaceholderDialog } from './Placeholder';

export interface ProjectsDialogProps {
  onClose: () => void;
  onOpen: (project: Project) => void;
}

export function ProjectsDialog({ onClose }: ProjectsDialogProps) {
  return <PlaceholderDialog title="Proyectos" className="wide" onClose={onClose} />;
}
