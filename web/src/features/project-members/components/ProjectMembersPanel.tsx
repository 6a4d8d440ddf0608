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

interface ProjectMembersPanelProps {
  accountId: string;
  projectId: string;
  currentUserId: string | null;
  canWriteProjects: boolean;
  /** Further controls of a member's row, such as removing them. */
  memberActions?: (member: ProjectMember) => ReactNode;
}

/** The project's members with their roles and task rules; editable by those who manage the project. */
export function ProjectMembersPanel({
  accountId,
  projectId,
  currentUserId,
  canWriteProjects,
  memberActions,
}: ProjectMembersPanelProps) {
  const t = useTranslate();
  const state = useProjectMembers(projectId, currentUserId, canWriteProjects);
  const [columns, setColumns] = useState<AccountColumn[]>([]);
  useEffect(() => {
    loadAccountColumns(accountId).then(setColumns, (failure: unknown) => console.error(failure));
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
  actions,
}: {
  member: ProjectMember;
  columns: AccountColumn[];
  state: ProjectMembersState;
  lastOwner: boolean;
  actions?: ReactNode;
}) {
  const t = useTranslate();
  const name = member.profile.full_name || member.profile.email || member.user_id;
  const disabled = !state.canManage;
  const run = (work: Promise<unknown>, done: string, failed: string) =>
    work.then(
      () => toast.success(t(done)),
      (failure: unknown) => toast.error(failure instanceof Error && failure.message ? failure.message : t(failed)),
    );
  const changeRole = (role: ProjectMember["role"]) =>
    state.updateMemberRole(member.id, role).catch((failure: unknown) => {
      const text = failure instanceof Error ? failure.message : "";
      toast.error(t(text.includes("almeno un proprietario") ? "projects.ownerMin" : "projects.roleUpdateError"));
    });

  return (
    <li className="rounded-md border p-3" data-testid="project-member">
      <div className="flex items-center gap-3">
        <span className="flex-1 font-medium">{name}</span>
        <select
          aria-label={t("projects.role")}
          value={member.role}
          disabled={disabled}
          onChange={(event) => void changeRole(event.target.value as ProjectMember["role"])}
        >
          <option value="owner">{t("projects.roleOwner")}</option>
          <option value="member" disabled={lastOwner}>
            {t("projects.roleMember")}
          </option>
        </select>
        {actions}
      </div>
      <div className="mt-2 flex flex-wrap gap-4 text-sm">
        <Check
          label={t("taskApproval.requireApproval")}
          checked={needsTaskApproval(member)}
          disabled={disabled}
          onChange={(value) =>
            void run(
              state.updateMemberTaskApproval(member.user_id, value),
              "taskApproval.ruleUpdated",
              "taskApproval.ruleFailed",
            )
          }
        />
        <Check
          label={t("taskApproval.requireAiReview")}
          checked={needsAiReview(member)}
          disabled={disabled}
          onChange={(value) =>
            void run(
              state.updateMemberTaskAiReview(member.user_id, value),
              "taskApproval.ruleUpdated",
              "taskApproval.ruleFailed",
            )
          }
        />
        <Check
          label={t("taskApproval.canMergePrimary")}
          checked={mayMergePrimary(member)}
          disabled={disabled}
          onChange={(value) =>
            void run(
              state.updateMemberMergePermission(member.user_id, "can_merge_primary", value),
              "taskApproval.permissionUpdated",
              "taskApproval.permissionFailed",
            )
          }
        />
      </div>
      <fieldset className="mt-2 flex flex-wrap gap-3 text-sm">
        <legend className="text-xs text-muted-foreground">{t("taskApproval.allowedColumns")}</legend>
        {columns.map((column) => (
          <Check
            key={column.key}
            label={column.title}
            checked={mayMoveToColumn(member, { key: column.key, on_enter_action: column.on_enter_action ?? null })}
            disabled={disabled}
            onChange={(value) =>
              void run(
                state.updateMemberColumnPermission(member.user_id, column.key, value),
                "taskApproval.permissionUpdated",
                "taskApproval.permissionFailed",
              )
            }
          />
        ))}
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
