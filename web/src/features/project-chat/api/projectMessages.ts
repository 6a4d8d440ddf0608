import { backendClient, callOfficeRpc, fetchAllPages, fetchInChunks, invokeWithSession } from "@/platform/backend";
import type { ChatProfile, ProjectMessageRow } from "../model/messages";

const PROFILE_COLUMNS = "id, email, full_name, avatar";

/** Every message of the project, oldest first. */
export async function loadProjectMessageRows(projectId: string): Promise<ProjectMessageRow[]> {
  const { data, error } = await fetchAllPages<ProjectMessageRow>((from, to) =>
    backendClient
      .from("project_messages")
      .select("*")
      .eq("project_id", projectId)
      .order("created_at", { ascending: true })
      .order("id", { ascending: true })
      .range(from, to),
  );
  if (error) throw new Error(error.message);
  return data;
}

export async function loadChatProfiles(userIds: string[]): Promise<ChatProfile[]> {
  const { data, error } = await fetchInChunks<ChatProfile>(userIds, (slice) =>
    fetchAllPages<ChatProfile>((from, to) =>
      backendClient.from("profiles").select(PROFILE_COLUMNS).in("id", slice).order("id").range(from, to),
    ),
  );
  if (error) throw new Error(error.message);
  return data;
}

export async function loadChatProfile(userId: string): Promise<ChatProfile | null> {
  const { data } = await backendClient.from("profiles").select(PROFILE_COLUMNS).eq("id", userId).maybeSingle();
  return (data as ChatProfile | null) ?? null;
}

export function saveProjectMessage(input: {
  projectId: string;
  content: string;
  mentionUserIds: string[];
  messageId?: string;
}): Promise<ProjectMessageRow> {
  return callOfficeRpc<ProjectMessageRow>("save_project_message", {
    p_project_id: input.projectId,
    p_content: input.content,
    p_mention_user_ids: input.mentionUserIds,
    p_message_id: input.messageId ?? null,
  });
}

/** Deletes one's own message; answers whether a row was really deleted. */
export async function deleteOwnProjectMessage(projectId: string, messageId: string, userId: string): Promise<boolean> {
  const { data, error } = await backendClient
    .from("project_messages")
    .delete()
    .eq("id", messageId)
    .eq("project_id", projectId)
    .eq("user_id", userId)
    .select("id");
  if (error) throw new Error(error.message);
  return (data ?? []).length > 0;
}

/** Tells the other members of a new message; a failure only reaches the console. */
export async function notifyChatMessage(projectId: string, messageId: string): Promise<void> {
  try {
    await invokeWithSession("notify-chat-message", { project_id: projectId, message_id: messageId });
  } catch (failure) {
    console.error("Notifica chat non inviata:", failure);
  }
}
