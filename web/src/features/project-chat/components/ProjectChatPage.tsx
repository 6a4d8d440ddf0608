import { useNavigate, useParams, useSearchParams } from "react-router";
import { useProjects } from "@/features/projects-store";
import { ProjectChatPanel } from "./ProjectChatPanel";

/** The project chat on a page of its own, at /projects/<project id>/chat (?message= opens it on one message). */
export function ProjectChatPage() {
  const { id: projectId } = useParams();
  const [search] = useSearchParams();
  const navigate = useNavigate();
  const { projects } = useProjects();
  if (!projectId) return null;
  const name = projects.find((project) => project.id === projectId)?.name ?? "";
  return (
    <div className="flex h-full justify-end">
      <ProjectChatPanel
        projectId={projectId}
        projectName={name}
        targetMessageId={search.get("message") ?? undefined}
        onClose={() => navigate(`/projects/${projectId}`)}
      />
    </div>
  );
}
