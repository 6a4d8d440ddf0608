import { useMemo, useState } from "react";
import { toast } from "sonner";
import { UserAvatarImage } from "@/features/avatars";
import { useTranslate } from "@/platform/i18n/locale";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit/Button";
import { Card, CardContent } from "@/ui/kit/blocks";
import { OptionSelect } from "@/ui/kit/OptionSelect";
import type { AccountMember } from "../api/accountMembers";
import {
  effectivePermissions,
  permissionsSummary,
  ROLE_LABELS,
  type AccountPermission,
  type AccountRole,
} from "../model/permissions";
import { MemberPermissionsDialog } from "./MemberPermissionsDialog";

const BADGE_STYLES: Record<AccountRole, string> = {
  owner: "bg-primary text-primary-foreground",
  manager: "border border-primary text-primary",
  member: "bg-muted text-muted-foreground",
};

export interface MemberActions {
  updateMemberRole(userId: string, role: string): Promise<void>;
  updateMemberPermissions(userId: string, permissions: AccountPermission[]): Promise<void>;
  removeMember(userId: string): Promise<void>;
}

const errorText = (failure: unknown, fallback: string) =>
  failure instanceof Error && failure.message ? failure.message : fallback;

/** A person of the account; the owner can change the role and rights of everyone else. */
export function MemberCard({
  member,
  manage,
  actions,
}: {
  member: AccountMember;
  manage: boolean;
  actions: MemberActions;
}) {
  const t = useTranslate();
  const [permissionsOpen, setPermissionsOpen] = useState(false);
  const name = member.profile.full_name?.trim() || "—";
  const role = member.role as AccountRole;
  const canAct = manage && role !== "owner";
  const granted = useMemo(
    () => effectivePermissions(member.permissions, member.role),
    [member.permissions, member.role],
  );

  const changeRole = async (next: string) => {
    if (next === member.role) return;
    try {
      await actions.updateMemberRole(member.user_id, next);
      toast.success(t("users.roleUpdated"));
    } catch (failure) {
      toast.error(errorText(failure, t("users.roleUpdateError")));
    }
  };

  const savePermissions = async (permissions: AccountPermission[]) => {
    try {
      await actions.updateMemberPermissions(member.user_id, permissions);
      toast.success(t("users.permissionsUpdated"));
      setPermissionsOpen(false);
    } catch (failure) {
      toast.error(errorText(failure, t("users.permissionsUpdateError")));
    }
  };

  const remove = async () => {
    if (!(await askConfirmation(t("users.removeFromAccount", { name }), { destructive: true }))) return;
    try {
      await actions.removeMember(member.user_id);
      toast.success(t("users.memberRemoved"));
    } catch (failure) {
      toast.error(errorText(failure, t("users.removeMemberError")));
    }
  };

  return (
    <Card data-testid="member-card" data-user-id={member.user_id}>
      <CardContent className="flex flex-col gap-2 pt-4">
        <div className="flex items-center gap-2">
          <UserAvatarImage
            avatar={member.profile.avatar}
            name={member.profile.full_name?.trim() || member.profile.email || name}
            className="size-10 shrink-0"
          />
          <span className="min-w-0 flex-1 truncate font-medium">{name}</span>
          {ROLE_LABELS[role] ? (
            <span className={`rounded px-2 py-0.5 text-xs ${BADGE_STYLES[role]}`}>{t(ROLE_LABELS[role])}</span>
          ) : null}
        </div>
        <span className="text-sm text-muted-foreground">{member.profile.email}</span>
        {member.profile.description ? <p className="line-clamp-3 text-sm">{member.profile.description}</p> : null}
        <p className="text-xs">
          {t("users.permissions")}: {ROLE_LABELS[role] ? permissionsSummary(role, member.permissions, t) : "—"}
        </p>
        {canAct ? (
          <div className="flex flex-wrap items-center gap-2">
            <OptionSelect
              aria-label={t("users.role")}
              value={member.role}
              onValueChange={(value) => void changeRole(value)}
              options={[
                { value: "member", label: t("users.roleMember") },
                { value: "manager", label: t("users.roleManager") },
              ]}
            />
            <Button variant="outline" size="sm" onClick={() => setPermissionsOpen(true)}>
              {t("users.editPermissions")}
            </Button>
            <Button variant="destructive" size="sm" onClick={() => void remove()}>
              {t("users.remove")}
            </Button>
          </div>
        ) : null}
      </CardContent>
      {canAct ? (
        <MemberPermissionsDialog
          open={permissionsOpen}
          onOpenChange={setPermissionsOpen}
          role={member.role}
          initial={granted}
          onSave={savePermissions}
        />
      ) : null}
    </Card>
  );
}
