// The chat's context: the whole office or one project, which also chooses
// the conversation shown. Not changed while an answer runs.
import { useEffect, useState } from "react";
import { backendClient } from "@/platform/backend";
import type { ProjectName } from "../model/routeQuestion";

const WHOLE_OFFICE = "Tutto l’ufficio";

export type ContextPickerProps = {
  accountId: string;
  projectId: string | null;
  disabled: boolean;
  onChoose(projectId: string | null): void;
};

/** The account's projects by name. */
export function useAccountProjects(accountId: string): ProjectName[] {
  const [projects, setProjects] = useState<ProjectName[]>([]);
  useEffect(() => {
    let live = true;
    void backendClient
      .from("projects")
      .select("id, name")
      .eq("account_id", accountId)
      .order("name")
      .then(({ data }) => live && setProjects((data ?? []) as ProjectName[]));
    return () => {
      live = false;
    };
  }, [accountId]);
  return projects;
}

export function ContextPicker({ accountId, projectId, disabled, onChoose }: ContextPickerProps) {
  const projects = useAccountProjects(accountId);
  const name = projects.find((project) => project.id === projectId)?.name ?? WHOLE_OFFICE;
  return (
    <select
      data-no-window-drag
      aria-label={`Scegli il contesto: ${name}`}
      title={`Contesto: ${name}`}
      className="max-w-32 truncate rounded border bg-background px-1 py-0.5 text-xs"
      disabled={disabled}
      value={projectId ?? ""}
      onChange={(event) => onChoose(event.target.value || null)}
    >
      <optgroup label="Contesto e filtro progetto">
        <option value="">{WHOLE_OFFICE}</option>
        {projects.map((project) => (
          <option key={project.id} value={project.id}>
            {project.id === projectId ? `● ${project.name}` : project.name}
          </option>
        ))}
      </optgroup>
    </select>
  );
}
