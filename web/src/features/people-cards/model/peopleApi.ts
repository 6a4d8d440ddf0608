// The backend reads and calls of the people cards: shared projects, a
// person's open work in them, a message into a project, and invitations to
// the user's table.
import { notifyChatMessage, saveProjectMessage } from "@/features/project-chat";
import { buildBoardColumnConfig, isDoneColumn, loadAccountColumns, mentionMarkup } from "@/features/tasks";
import { backendClient, callOfficeRpc, dataOrThrow } from "@/platform/backend";

export type SharedProject = { id: string; name: string };
export type OpenTask = { id: string; name: string; project_id: string; status: string };
export type InviteStatus = "sent" | "already_pending" | "room_unavailable";
export type BatchInviteAnswer = {
  status: InviteStatus;
  sent_ids: string[];
  pending_ids: string[];
  blocked_ids: string[];
};

/** The projects both people are members of, by name. */
export async function loadSharedProjects(selfId: string, personId: string): Promise<SharedProject[]> {
  const rows = dataOrThrow(
    await backendClient.from("project_members").select("project_id, user_id").in("user_id", [selfId, personId]),
  ) as Array<{ project_id: string; user_id: string }>;
  const mine = new Set(rows.filter((row) => row.user_id === selfId).map((row) => row.project_id));
  const shared = [
    ...new Set(rows.filter((row) => row.user_id === personId && mine.has(row.project_id)).map((row) => row.project_id)),
  ];
  if (shared.length === 0) return [];
  const projects = dataOrThrow(
    await backendClient.from("projects").select("id, name").in("id", shared).order("name"),
  ) as SharedProject[];
  return projects;
}

/** The person's tasks in those projects that are not archived and not in a done column. */
export async function loadOpenTasks(accountId: string, personId: string, projectIds: string[]): Promise<OpenTask[]> {
  if (projectIds.length === 0) return [];
  const assigned = dataOrThrow(
    await backendClient.from("task_assignees").select("task_id").eq("user_id", personId),
  ) as Array<{ task_id: string }>;
  if (assigned.length === 0) return [];
  const [tasks, columns] = await Promise.all([
    backendClient
      .from("tasks")
      .select("id, name, project_id, status")
      .in("id", assigned.map((row) => row.task_id).slice(0, 500))
      .in("project_id", projectIds)
      .is("archived_at", null)
      .order("created_at", { ascending: false }),
    loadAccountColumns(accountId),
  ]);
  const config = buildBoardColumnConfig(columns);
  return (dataOrThrow(tasks) as OpenTask[]).filter((task) => !isDoneColumn(config, task.status));
}

/** Sends the message into the project's chat, mentioning the person; the members' notice may fail quietly. */
export async function sendProjectMessage(
  projectId: string,
  person: { id: string; name: string },
  text: string,
  limit: number,
) {
  const content = `${mentionMarkup(person.name, person.id)} ${text}`.slice(0, limit);
  const saved = await saveProjectMessage({ projectId, content, mentionUserIds: [person.id] });
  void notifyChatMessage(projectId, saved.id);
}

export function inviteToTable(accountId: string, recipientId: string) {
  return callOfficeRpc<{ status: InviteStatus }>("send_office_table_invitation", {
    p_account_id: accountId,
    p_recipient_id: recipientId,
  });
}

export function inviteManyToTable(accountId: string, recipientIds: string[]) {
  return callOfficeRpc<BatchInviteAnswer>("send_office_table_invitations", {
    p_account_id: accountId,
    p_recipient_ids: recipientIds,
  });
}
