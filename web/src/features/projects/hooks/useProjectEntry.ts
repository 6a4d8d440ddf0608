import { useEffect, useState } from "react";
import { readProject, useProjects, withMembersAndProgress, type ProjectEntry } from "@/features/projects-store";

/**
 * The project from the projects store, or read once when the store does not
 * hold it (yet). `missing` is set when neither has it.
 */
export function useProjectEntry(projectId: string) {
  const store = useProjects();
  const fromStore = store.getProject(projectId);
  const [read, setRead] = useState<{ id: string; entry: ProjectEntry | null } | null>(null);

  useEffect(() => {
    if (fromStore || store.loading || read?.id === projectId) return;
    let live = true;
    readProject(projectId)
      .then((row) => withMembersAndProgress([row]))
      .then(
        ([entry]) => live && setRead({ id: projectId, entry }),
        () => live && setRead({ id: projectId, entry: null }),
      );
    return () => {
      live = false;
    };
  }, [projectId, fromStore, store.loading, read?.id]);

  const readEntry = read?.id === projectId ? read.entry : null;
  const project = fromStore ?? readEntry;
  return {
    project,
    loading: !project && (store.loading || read?.id !== projectId),
    missing: !project && read?.id === projectId && readEntry === null,
    updateProject: store.updateProject,
    deleteProject: store.deleteProject,
  };
}
