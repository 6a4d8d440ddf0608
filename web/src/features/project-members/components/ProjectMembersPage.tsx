import { useParams } from "react-router";
import { useAuth } from "@/features/auth";
import { ApprovalPolicyEditor } from "@/features/task-approvals";
import { useProjectMembers } from "../model/useProjectMembers";
import { ProjectMembersPanel } from "./ProjectMembersPanel";

/** The members of a project and their task rules, at /projects/<project id>/members. */
export function ProjectMembersPage() {
  const { id: projectId } = useParams();
  const { currentAccount, user, isAccountOwner } = useAuth();
  const members = useProjectMembers(projectId ?? null, user?.id ?? null, isAccountOwner);
  if (!projectId || !currentAccount || !user) return null;
  const people = members.members.map((member) => ({
    user_id: member.user_id,
    full_name: member.profile.full_name,
    email: member.profile.email,
  }));
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-4">
      <ProjectMembersPanel
        accountId={currentAccount.id}
        projectId={projectId}
        currentUserId={user.id}
        canWriteProjects={isAccountOwner}
      />
      <ApprovalPolicyEditor
        accountId={currentAccount.id}
        projectId={projectId}
        people={people}
        canEdit={members.isOwner}
      />
    </div>
  );
}
