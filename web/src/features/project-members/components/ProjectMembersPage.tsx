import { useParams } from "react-router";
import { useAuth } from "@/features/auth";
import { ProjectMembersPanel } from "./ProjectMembersPanel";

/** The members of a project and their task rules, at /projects/<project id>/members. */
export function ProjectMembersPage() {
  const { id: projectId } = useParams();
  const { currentAccount, user, isAccountOwner } = useAuth();
  if (!projectId || !currentAccount || !user) return null;
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-4">
      <ProjectMembersPanel
        accountId={currentAccount.id}
        projectId={projectId}
        currentUserId={user.id}
        canWriteProjects={isAccountOwner}
      />
    </div>
  );
}
