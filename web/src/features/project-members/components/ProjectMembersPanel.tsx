import { useEffect, useState, type ReactNode } from "react";
import { toast } from "sonner";
import { useTranslate } from "@/platform/i18n/locale";
import { loadAccountColumns, type AccountColumn } from "@/features/tasks";
import {
  mayMergePrimary,
  mayMoveToColumn,
  needsAiReview,
  needsTaskApproval,
  type ProjectMember,
} from "../model/memberRules";
import { useProjectMembers, type ProjectMembersState } from "../model/useProjectMembers";
import { ColumnPermissionSelect } from "./ColumnPermissionSelect";

interface ProjectMembersPanelProps {
  accountId: string;
  projectId: string;
  currentUserId: string | null;
  canWriteProjects: boolean;
  /** Who created the project: their row carries the creator's badge. */
  creatorId?: string | null;
  /** Further controls of a member's row, such as removing them. */
  memberActions?: (member: ProjectMember) => ReactNode;
}

/** The project's members with their roles and task rules; editable by those who manage the project. */
export function ProjectMembersPanel({
  accountId,
  projectId,
  currentUserId,
  canWriteProjects,
  creatorId = null,
  memberActions,
}: ProjectMembersPanelProps) {
  const t = useTranslate();
  const state = useProjectMembers(projectId, currentUserId, canWriteProjects);
  // null until the account's columns have loaded
  const [columns, setColumns] = useState<AccountColumn[] | null>(null);
  useEffect(() => {
    setColumns(null);
    loadAccountColumns(accountId).then(setColumns, (failure: unknown) => {
      console.error(failure);
      setColumns([]);
    });
  }, [accountId]);
  const owners = state.members.filter((member) => member.role === "owner").length;

  return (
    <section className="flex flex-col gap-3" aria-label={t("projects.members")}>
      <h2 className="text-lg font-semibold">{t("projects.members")}</h2>
      {state.error ? (
        <p role="alert" className="text-sm text-destructive">
          {state.error}
        </p>
      ) : null}
      <ul className="flex flex-col gap-3">
        {state.members.map((member) => (
          <MemberRow
            key={member.id}
            member={member}
            columns={columns}
            state={state}
            lastOwner={member.role === "owner" && owners <= 1}
            isCreator={member.user_id === creatorId}
            actions={memberActions?.(member)}
          />
        ))}
      </ul>
    </section>
  );
}

function MemberRow({
  member,
  columns,
  state,
  lastOwner,
  isCreator,
  actions,
}: {
  member: ProjectMember;
  columns: AccountColumn[] | null;
  state: ProjectMembersState;
  lastOwner: boolean;
  isCreator: boolean;
  actions?: ReactNode;
}) {
  const t = useTranslate();
  // One change of this member at a time: the controls wait while one is saved.
  const [saving, setSaving] = useState(false);
  const name = member.profile.full_name?.trim() || member.profile.email || member.user_id;
  const disabled = !state.canManage || saving;
  const save = async (work: () => Promise<unknown>, done: string, failedText: (failure: unknown) => string) => {
    setSaving(true);
    try {
      await work();
      toast.success(t(done));
    } catch (failure) {
      toast.error(failedText(failure));
    } finally {
      setSaving(false);
    }
  };
  const run = (work: () => Promise<unknown>, done: string, failed: string) =>
    void save(work, done, (failure) => (failure instanceof Error && failure.message ? failure.message : t(failed)));
  const changeRole = (role: ProjectMember["role"]) => {
    if (role === member.role) return;
    void save(
      () => state.updateMemberRole(member.id, role),
      "projects.roleUpdated",
      (failure) => {
        const text = failure instanceof Error ? failure.message : "";
        return t(text.includes("almeno un proprietario") ? "projects.ownerMin" : "projects.roleUpdateError");
      },
    );
  };
  const roleText = t(member.role === "owner" ? "projects.roleOwner" : "projects.roleMember");

  return (
    <li className="rounded-md border p-3" data-testid="project-member">
      <div className="flex items-center gap-3">
        <span className="flex min-w-0 flex-1 flex-col">
          <span className="flex items-center gap-2 font-medium">
            {name}
            {isCreator ? (
              <span className="rounded-full bg-secondary px-2 py-0.5 text-xs font-normal">
                {t("projectMembers.creator")}
              </span>
            ) : null}
          </span>
          {member.profile.email ? (
            <span className="truncate text-xs text-muted-foreground">{member.profile.email}</span>
          ) : null}
        </span>
        {state.canManage ? (
          <select
            aria-label={t("projects.role")}
            value={member.role}
            disabled={disabled || lastOwner}
            onChange={(event) => changeRole(event.target.value as ProjectMember["role"])}
          >
            <option value="owner">{t("projects.roleOwner")}</option>
            <option value="member" disabled={lastOwner}>
              {t("projects.roleMember")}
            </option>
          </select>
        ) : (
          <span className="text-sm text-muted-foreground">{roleText}</span>
        )}
        {actions}
      </div>
      <fieldset className="mt-2 flex flex-wrap gap-4 text-sm">
        <legend className="text-xs text-muted-foreground">{t("projectMembers.reviewsTitle")}</legend>
        <Check
          label={t("projectMembers.approvalRule")}
          checked={needsTaskApproval(member)}
          disabled={disabled}
          onChange={(value) =>
            run(
              () => state.updateMemberTaskApproval(member.user_id, value),
              "taskApproval.ruleUpdated",
              "taskApproval.ruleFailed",
            )
          }
        />
        <Check
          label={t("projectMembers.aiReviewRule")}
          checked={needsAiReview(member)}
          disabled={disabled}
          onChange={(value) =>
            run(
              () => state.updateMemberTaskAiReview(member.user_id, value),
              "taskApproval.ruleUpdated",
              "taskApproval.ruleFailed",
            )
          }
        />
      </fieldset>
      <fieldset className="mt-2 flex flex-col gap-2 text-sm">
        <legend className="text-xs text-muted-foreground">{t("projectMembers.operationsTitle")}</legend>
        <ColumnPermissionSelect
          label={t("projectMembers.moveColumns")}
          columns={
            columns?.map((column) => ({
              key: column.key,
              title: column.title,
              allowed: mayMoveToColumn(member, { key: column.key, on_enter_action: column.on_enter_action ?? null }),
            })) ?? null
          }
          disabled={disabled}
          onToggle={(column, allowed) =>
            run(
              () => state.updateMemberColumnPermission(member.user_id, column, allowed),
              "taskApproval.permissionUpdated",
              "taskApproval.permissionFailed",
            )
          }
        />
        <Check
          label={t("taskApproval.canMergePrimary")}
          checked={mayMergePrimary(member)}
          disabled={disabled}
          onChange={(value) =>
            run(
              () => state.updateMemberMergePermission(member.user_id, "can_merge_primary", value),
              "taskApproval.permissionUpdated",
              "taskApproval.permissionFailed",
            )
          }
        />
      </fieldset>
    </li>
  );
}

function Check(props: { label: string; checked: boolean; disabled: boolean; onChange(value: boolean): void }) {
  return (
    <label className="flex items-center gap-1">
      <input
        type="checkbox"
        checked={props.checked}
        disabled={props.disabled}
        onChange={(event) => props.onChange(event.target.checked)}
      />
      {props.label}
    </label>
  );
}
