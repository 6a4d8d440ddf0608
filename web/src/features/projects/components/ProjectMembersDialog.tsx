import { useEffect, useState } from "react";
import { Trash2 } from "lucide-react";
import { useAuth } from "@/features/auth";
import { ProjectMembersPanel, useProjectMembers } from "@/features/project-members";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import {
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Label,
} from "@/ui/kit";
import { loadAccountUsers, type AccountUser } from "../api/accountUsers";

function failureMessage(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/** Who is a member of the project, who owns it, and each member's task rules. */
export function ProjectMembersDialog({
  projectId,
  projectName,
  creatorId = null,
  open,
  onOpenChange,
}: {
  projectId: string;
  projectName: string;
  creatorId?: string | null;
  open: boolean;
  onOpenChange(open: boolean): void;
}) {
  const t = useTranslate();
  const { currentAccount, user, isAccountOwner } = useAuth();
  const members = useProjectMembers(open ? projectId : null, user?.id ?? null, isAccountOwner);

  const remove = (memberId: string) =>
    members.removeMember(memberId).then(
      () => toast.success(t("projectMembers.removed")),
      (failure: unknown) =>
        toast.error(
          t(
            failureMessage(failure).includes("unico membro")
              ? "projectMembers.lastMember"
              : "projectMembers.removeFailed",
          ),
        ),
    );

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl" data-testid="project-members-dialog">
        <DialogHeader>
          <DialogTitle>{t("projectMembers.title")}</DialogTitle>
          <DialogDescription>{t("projects.membersBody", { name: projectName })}</DialogDescription>
        </DialogHeader>
        <DialogBody className="flex flex-col gap-4 overflow-y-auto">
          <p className="text-xs text-muted-foreground">{t("projectMembers.help")}</p>
          {members.loading && members.members.length === 0 ? (
            <div className="flex flex-col gap-2" aria-busy>
              {[0, 1, 2].map((row) => (
                <div key={row} className="h-12 animate-pulse rounded-md bg-muted" />
              ))}
            </div>
          ) : currentAccount && open ? (
            <ProjectMembersPanel
              accountId={currentAccount.id}
              projectId={projectId}
              currentUserId={user?.id ?? null}
              canWriteProjects={isAccountOwner}
              creatorId={creatorId}
              memberActions={(member) =>
                members.canManage && members.members.length > 1 ? (
                  <Button
                    size="icon"
                    variant="ghost"
                    aria-label={t("projectMembers.remove")}
                    onClick={() => void remove(member.id)}
                  >
                    <Trash2 className="size-4" />
                  </Button>
                ) : null
              }
            />
          ) : null}
          {members.canManage && currentAccount ? (
            <AddMember
              accountId={currentAccount.id}
              memberIds={members.members.map((member) => member.user_id)}
              onAdd={members.addMember}
            />
          ) : null}
        </DialogBody>
      </DialogContent>
    </Dialog>
  );
}

function AddMember({
  accountId,
  memberIds,
  onAdd,
}: {
  accountId: string;
  memberIds: readonly string[];
  onAdd(userId: string): Promise<void>;
}) {
  const t = useTranslate();
  const [users, setUsers] = useState<AccountUser[] | null>(null);
  const [chosen, setChosen] = useState("");
  const [adding, setAdding] = useState(false);
  useEffect(() => {
    let live = true;
    loadAccountUsers(accountId).then(
      (found) => live && setUsers(found),
      () => live && setUsers([]),
    );
    return () => {
      live = false;
    };
  }, [accountId]);
  const candidates = (users ?? []).filter((candidate) => !memberIds.includes(candidate.user_id));
  const placeholder =
    users === null
      ? t("projectMembers.loadingUsers")
      : candidates.length === 0
        ? t("projectMembers.noUsers")
        : t("projectMembers.chooseUser");
  const add = async () => {
    setAdding(true);
    try {
      await onAdd(chosen);
      toast.success(t("projectMembers.added"));
      setChosen("");
    } catch {
      toast.error(t("projectMembers.addFailed"));
    } finally {
      setAdding(false);
    }
  };
  return (
    <section className="flex flex-col gap-2 border-t pt-3">
      <Label htmlFor="project-member-add">{t("projectMembers.add")}</Label>
      <div className="flex gap-2">
        <select
          id="project-member-add"
          className="h-9 flex-1 rounded-md border bg-card px-2 text-sm"
          value={chosen}
          disabled={candidates.length === 0}
          onChange={(event) => setChosen(event.target.value)}
        >
          <option value="">{placeholder}</option>
          {candidates.map((candidate) => (
            <option key={candidate.user_id} value={candidate.user_id}>
              {candidate.full_name?.trim() || candidate.email}
            </option>
          ))}
        </select>
        <Button size="sm" disabled={!chosen || adding} onClick={() => void add()}>
          {t("projectMembers.addButton")}
        </Button>
      </div>
    </section>
  );
}
