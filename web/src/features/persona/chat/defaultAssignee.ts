// The person the persona adds to every task it creates for this user: who
// can be chosen for a project, and what the card says until one is.
import { translate } from "@/platform/i18n/translator";

export type ProjectPerson = { id: string; name: string };

export type TaskDefault = {
  assigneeId: string | null;
  loading: boolean;
  saving: boolean;
  error: string | null;
};

/** The chosen person when the task can be created with them, and the line the card shows otherwise. */
export function defaultAssigneeStatus(
  members: readonly ProjectPerson[] | null,
  row: TaskDefault,
): { chosen: ProjectPerson | null; text: string | null } {
  if (row.error) return { chosen: null, text: row.error };
  if (row.saving) return { chosen: null, text: translate("tobbin.assigneeSaving") };
  if (row.loading || members === null) return { chosen: null, text: null };
  if (members.length === 0) return { chosen: null, text: translate("tobbin.assigneeNoMembers") };
  if (row.assigneeId === null) return { chosen: null, text: translate("tobbin.assigneeNone") };
  const chosen = members.find((member) => member.id === row.assigneeId) ?? null;
  return chosen ? { chosen, text: null } : { chosen: null, text: translate("tobbin.assigneeNotAssignable") };
}
