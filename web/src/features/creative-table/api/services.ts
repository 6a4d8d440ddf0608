import { backendClient, callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { ATTACHMENT_BUCKET, attachmentRefusal } from "@/features/tasks";
import { loadAccountAgents, loadAgentUserModels } from "@/features/agents";
import type { ShareableAgent } from "../agents/sharedAgents";

// The backend calls of the creative table, each sending exactly the
// arguments its procedure takes. Titles and bodies go out trimmed.

export const TASK_ATTACHMENTS_BUCKET = ATTACHMENT_BUCKET;
const IMAGE_TYPES = ["image/png", "image/jpeg", "image/webp", "image/gif"];
const SIGNED_SECONDS = 3600;

export type BrainstormingMaterialInput = {
  id: string;
  kind: "idea" | "proposal" | "reference" | "sticky";
  title: string;
  body: string;
  image_storage_path?: string;
  file_name?: string;
  content_type?: string;
  byte_size?: number;
};

const rpc = <T = void>(name: string, args: Record<string, unknown> = {}) => callOfficeRpc<T>(name, args);
const trimmed = (text: string) => text.trim();

export const findTableBrainstorming = (presenceId: string) =>
  rpc<string | null>("office_find_table_brainstorming", { p_presence_id: presenceId });
export const loadBrainstormingProjects = () =>
  rpc<Array<{ id: string; name: string }>>("office_get_brainstorming_projects");
export const loadBrainstormingSession = <T>(sessionId: string) =>
  rpc<T>("office_get_brainstorming_session", { p_session_id: sessionId });
export const startBrainstorming = <T>(title: string, agentIds: string[], projectId: string | null) =>
  rpc<T>("office_start_brainstorming", { p_title: trimmed(title), p_agent_ids: agentIds, p_project_id: projectId });
export const listBrainstormingSessions = <T>(beforeActivity: string | null, beforeId: string | null) =>
  rpc<T>("office_list_brainstorming_sessions", { p_before_activity: beforeActivity, p_before_id: beforeId });
export const listIdeaTables = <T>(before: string | null, beforeId: string | null) =>
  rpc<T>("office_list_idea_tables", { p_before: before, p_before_id: beforeId });
export const confirmBrainstormingPrototype = (sessionId: string) =>
  rpc("office_confirm_brainstorming_prototype", { p_session_id: sessionId });
export const setBrainstormingProject = (sessionId: string, projectId: string) =>
  rpc("office_set_brainstorming_project", { p_session_id: sessionId, p_project_id: projectId });
export const setBrainstormingAgents = (sessionId: string, agentIds: string[]) =>
  rpc("office_set_brainstorming_agents", { p_session_id: sessionId, p_agent_ids: agentIds });
export const setBrainstormingTobbin = (sessionId: string, enabled: boolean) =>
  rpc("office_set_brainstorming_tobbin", { p_session_id: sessionId, p_enabled: enabled });
/**
 * The account's agents a user may share at a table (the persona apart), by
 * name, each with the model the user runs it with: the user's own choice,
 * else the agent's own.
 */
export async function loadBrainstormingAgents(accountId: string, userId: string): Promise<ShareableAgent[]> {
  const agents = (await loadAccountAgents(accountId)).filter((agent) => !agent.is_tobbin);
  const bindings = await loadAgentUserModels(agents, userId);
  return agents.map((agent) => {
    const own = bindings[agent.id];
    const choice = own?.provider && own.model ? own : { provider: agent.provider ?? "", model: agent.model ?? "" };
    return {
      id: agent.id,
      name: agent.name,
      avatar: agent.avatar,
      description: agent.description ?? "",
      provider: choice.provider,
      model: choice.model,
      skills: agent.skills
        .map((skill) => ({ id: skill.id, name: skill.name, description: skill.description ?? "" }))
        .sort((a, b) => a.name.localeCompare(b.name)),
    };
  });
}
export const endBrainstorming = (sessionId: string) => rpc("office_end_brainstorming", { p_session_id: sessionId });
export const reopenBrainstorming = (sessionId: string) =>
  rpc("office_reopen_brainstorming", { p_session_id: sessionId });
export const deleteBrainstorming = (sessionId: string) =>
  rpc("office_delete_brainstorming", { p_session_id: sessionId });
export const touchBrainstormingView = (sessionId: string, viewId: string) =>
  rpc("office_touch_brainstorming_view", { p_session_id: sessionId, p_view_id: viewId });
export const leaveBrainstormingView = (sessionId: string, viewId: string) =>
  rpc("office_leave_brainstorming_view", { p_session_id: sessionId, p_view_id: viewId });

export function sendBrainstormingMessage(
  sessionId: string,
  body: string,
  materialIds: string[] = [],
  source: "text" | "voice" = "text",
  messageId: string = crypto.randomUUID(),
) {
  return rpc("office_send_brainstorming_message", {
    p_session_id: sessionId,
    p_message_id: messageId,
    p_body: trimmed(body),
    p_material_ids: materialIds,
    p_source: source,
  });
}

export const sendBrainstormingPrototypeRequest = (
  sessionId: string,
  messageId: string,
  body: string,
  materialIds: string[],
) =>
  rpc("office_send_brainstorming_prototype_request", {
    p_session_id: sessionId,
    p_message_id: messageId,
    p_body: trimmed(body),
    p_material_ids: materialIds,
  });
export const replyBrainstormingMessage = (
  sessionId: string,
  parentMessageId: string,
  messageId: string,
  body: string,
  attachmentIds: string[] = [],
) =>
  rpc("office_reply_brainstorming_message", {
    p_session_id: sessionId,
    p_parent_message_id: parentMessageId,
    p_message_id: messageId,
    p_body: trimmed(body),
    p_attachment_ids: attachmentIds,
  });
export const replyBrainstormingMaterial = (
  sessionId: string,
  materialId: string,
  messageId: string,
  body: string,
  attachmentIds: string[] = [],
) =>
  rpc("office_reply_brainstorming_material", {
    p_session_id: sessionId,
    p_material_id: materialId,
    p_message_id: messageId,
    p_body: trimmed(body),
    p_attachment_ids: attachmentIds,
  });
export const saveBrainstormingMaterial = <T>(sessionId: string, material: BrainstormingMaterialInput) =>
  rpc<T>("office_save_brainstorming_material", {
    p_session_id: sessionId,
    p_material: { ...material, title: trimmed(material.title), body: trimmed(material.body) },
  });
export const saveBrainstormingAnnotations = (materialId: string, strokes: unknown[], expectedRevision: number) =>
  rpc("office_save_brainstorming_annotations", {
    p_material_id: materialId,
    p_strokes: strokes,
    p_expected_revision: expectedRevision,
  });
export const raiseBrainstormingMaterial = (materialId: string) =>
  rpc<number>("office_raise_brainstorming_material", { p_material_id: materialId });
export const moveBrainstormingMaterial = (materialId: string, x: number, y: number, expectedRevision: number) =>
  rpc<number>("office_move_brainstorming_material", {
    p_material_id: materialId,
    p_x: x,
    p_y: y,
    p_expected_revision: expectedRevision,
  });
export const removeBrainstormingMaterial = (sessionId: string, materialId: string) =>
  rpc("office_remove_brainstorming_material", { p_session_id: sessionId, p_material_id: materialId });
export const restoreBrainstormingMaterial = (sessionId: string, materialId: string) =>
  rpc("office_restore_brainstorming_material", { p_session_id: sessionId, p_material_id: materialId });
export const voteBrainstormingMaterial = (sessionId: string, materialId: string, value: 1 | -1 | 0) =>
  rpc("office_vote_brainstorming_material", { p_session_id: sessionId, p_material_id: materialId, p_value: value });
export const saveBrainstormingSticky = (
  sessionId: string,
  materialId: string,
  body: string,
  color: string,
  expectedRevision: number | null,
) =>
  rpc("office_save_brainstorming_sticky", {
    p_session_id: sessionId,
    p_material_id: materialId,
    p_body: body,
    p_color: color,
    p_expected_revision: expectedRevision,
  });
export const retryBrainstormingAgentTurn = (
  sessionId: string,
  messageId: string,
  agentId: string,
  executionId: string,
) =>
  rpc<boolean>("office_retry_brainstorming_agent_turn", {
    p_session_id: sessionId,
    p_message_id: messageId,
    p_agent_id: agentId,
    p_execution_id: executionId,
  });

/** The identity of one agent turn as every turn procedure takes it. */
export type AgentTurnIdentity = { sessionId: string; messageId: string; agentId: string; executionId: string };
const turnArgs = (turn: AgentTurnIdentity) => ({
  p_session_id: turn.sessionId,
  p_message_id: turn.messageId,
  p_agent_id: turn.agentId,
  p_execution_id: turn.executionId,
});

export const claimBrainstormingAgentTurn = (turn: AgentTurnIdentity) =>
  rpc<boolean>("office_claim_brainstorming_agent_turn", turnArgs(turn));
export const claimBrainstormingAgentRetry = (turn: AgentTurnIdentity, previousExecutionId: string) =>
  rpc<boolean>("office_claim_brainstorming_agent_retry", {
    ...turnArgs(turn),
    p_previous_execution_id: previousExecutionId,
  });
export const updateBrainstormingAgentProgress = (turn: AgentTurnIdentity, stage: string, draftText: string) =>
  rpc<boolean>("office_update_brainstorming_agent_progress", {
    ...turnArgs(turn),
    p_stage: stage,
    p_draft_text: draftText,
  });
export const finishBrainstormingAgentTurn = (
  turn: AgentTurnIdentity,
  body: string | null,
  materials: unknown[],
  votes: unknown[],
  error: string | null,
) =>
  rpc<boolean>("office_finish_brainstorming_agent_turn", {
    ...turnArgs(turn),
    p_body: body,
    p_materials: materials,
    p_votes: votes,
    p_error: error,
  });
export const finishBrainstormingPrototypeTurn = (
  turn: AgentTurnIdentity,
  body: string,
  materials: unknown[],
  votes: unknown[],
  prototypes: unknown[],
) =>
  rpc<boolean>("office_finish_brainstorming_prototype_turn", {
    ...turnArgs(turn),
    p_body: body,
    p_materials: materials,
    p_votes: votes,
    p_prototypes: prototypes,
  });
export const finishBrainstormingTaskSummary = (turn: AgentTurnIdentity, result: unknown) =>
  rpc<boolean>("office_finish_brainstorming_task_summary", { ...turnArgs(turn), p_result: result });

export type BrainstormingTaskDraft = {
  id: string;
  name: string;
  description: string;
  start_date: string;
  end_date: string;
  material_ids: string[];
  agent_ids: string[];
};
export const createBrainstormingTasks = (
  sessionId: string,
  projectId: string,
  drafts: BrainstormingTaskDraft[],
  canvasFingerprint: string,
) =>
  rpc<Array<{ id: string; name: string; task_number: number }>>("office_create_brainstorming_tasks", {
    p_session_id: sessionId,
    p_project_id: projectId,
    p_drafts: drafts.map((draft) => ({ ...draft, name: trimmed(draft.name), description: trimmed(draft.description) })),
    p_canvas_fingerprint: canvasFingerprint,
  });

export function requestBrainstormingTaskSummary(sessionId: string, messageId: string, agentId?: string | null) {
  return rpc("office_request_brainstorming_task_summary", {
    p_session_id: sessionId,
    p_message_id: messageId,
    ...(agentId ? { p_agent_id: agentId } : {}),
  });
}

/** The name an image keeps in storage: decomposed, safe characters only, at most 249 of them. */
export function safeImageName(fileName: string): string {
  return fileName
    .normalize("NFKD")
    .replace(/[^A-Za-z0-9._-]/g, "_")
    .slice(0, 249);
}

export function brainstormingImagePath(accountId: string, sessionId: string, materialId: string, fileName: string) {
  return `${accountId}/${sessionId}/${materialId}/brainstorming/image-${safeImageName(fileName)}`;
}

/** Uploads a photo for the table and registers it as a reference material; a failed registration removes it. */
export async function uploadBrainstormingImage<T>(accountId: string, sessionId: string, file: File): Promise<T> {
  const refusal = attachmentRefusal(file);
  if (refusal) throw new Error(translate(refusal.key, refusal.params));
  if (!IMAGE_TYPES.includes(file.type))
    throw new Error(translate("creativeTable.text.uploadAPngJpegWebpOrGifImageForThe"));
  const materialId = crypto.randomUUID();
  const path = brainstormingImagePath(accountId, sessionId, materialId, file.name);
  const storage = backendClient.storage.from(TASK_ATTACHMENTS_BUCKET);
  const { error } = await storage.upload(path, file, { contentType: file.type, upsert: false });
  if (error) throw new Error(error.message);
  try {
    return await saveBrainstormingMaterial<T>(sessionId, {
      id: materialId,
      kind: "reference",
      title: file.name.slice(0, 160),
      body: "",
      image_storage_path: path,
      file_name: file.name.slice(0, 255),
      content_type: file.type,
      byte_size: file.size,
    });
  } catch (failure) {
    const { error: removal } = await storage.remove([path]);
    if (!removal) throw failure;
    const reason = failure instanceof Error ? failure.message : String(failure);
    throw new Error(
      `${translate("creativeTable.text.unableToRegisterTheImageOrCleanUpTheUpload")} ${reason} · ${removal.message}`,
      { cause: failure },
    );
  }
}

/** Links valid for an hour to the given images of the table, by path. */
export async function signedImageUrls(paths: readonly string[]): Promise<Map<string, string>> {
  if (!paths.length) return new Map();
  const { data, error } = await backendClient.storage
    .from(TASK_ATTACHMENTS_BUCKET)
    .createSignedUrls([...paths], SIGNED_SECONDS);
  if (error) throw new Error(error.message);
  const urls = new Map<string, string>();
  for (const entry of data ?? []) {
    if (!entry.signedUrl || !entry.path)
      throw new Error(entry.error ?? translate("creativeTable.text.imageUnavailable"));
    urls.set(entry.path, entry.signedUrl);
  }
  return urls;
}

export type StoredAgentImage = {
  image_storage_path: string;
  file_name: string;
  content_type: string;
  byte_size: number;
};

/** Stores an image an agent generated as the file of a new material of the table, never over another. */
export async function uploadAgentImage(
  accountId: string,
  sessionId: string,
  materialId: string,
  file: { bytes: Uint8Array<ArrayBuffer>; contentType: string; fileName: string },
): Promise<StoredAgentImage> {
  const path = `${accountId}/${sessionId}/${materialId}/brainstorming/${file.fileName}`;
  const { error } = await backendClient.storage
    .from(TASK_ATTACHMENTS_BUCKET)
    .upload(path, new Blob([file.bytes], { type: file.contentType }), { contentType: file.contentType, upsert: false });
  if (error) throw new Error(translate("creativeTable.turn.imageNotShared"), { cause: error });
  return {
    image_storage_path: path,
    file_name: file.fileName,
    content_type: file.contentType,
    byte_size: file.bytes.length,
  };
}

export async function removeAgentImages(paths: readonly string[]): Promise<void> {
  if (!paths.length) return;
  const { error } = await backendClient.storage.from(TASK_ATTACHMENTS_BUCKET).remove([...paths]);
  if (error) throw new Error(error.message);
}
