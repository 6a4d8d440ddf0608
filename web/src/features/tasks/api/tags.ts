import { backendClient, dataOrThrow, rowsOrThrow } from "@/platform/backend";
import { callTaskRpc } from "./taskRpc";
import { translate } from "@/platform/i18n/translator";
import { checkTagDraft, findTagByName, type TagDraft } from "../model/tagRules";

export interface Tag {
  id: string;
  account_id: string;
  name: string;
  color: string;
  created_by: string | null;
}

export async function loadTags(accountId: string): Promise<Tag[]> {
  return rowsOrThrow(await backendClient.from("tags").select("*").eq("account_id", accountId).order("name"));
}

function checked(draft: TagDraft): TagDraft {
  const result = checkTagDraft(draft);
  if (!result.ok) throw new Error(translate(result.error, { max: 40 }));
  return result.tag;
}

/**
 * A new tag; a name the account already has (ignoring case) gives back that
 * tag. The backend records the signed-in user as its creator.
 */
export async function createTag(accountId: string, draft: TagDraft): Promise<Tag> {
  const tag = checked(draft);
  const existing = findTagByName(await loadTags(accountId), tag.name);
  if (existing) return existing;
  return dataOrThrow(
    await backendClient
      .from("tags")
      .insert({ account_id: accountId, name: tag.name, color: tag.color })
      .select("*")
      .single<Tag>(),
  );
}

export async function updateTag(tagId: string, draft: TagDraft): Promise<Tag> {
  const tag = checked(draft);
  return dataOrThrow(
    await backendClient
      .from("tags")
      .update({ name: tag.name, color: tag.color })
      .eq("id", tagId)
      .select("*")
      .single<Tag>(),
  );
}

export async function deleteTag(tagId: string): Promise<void> {
  dataOrThrow(await backendClient.from("tags").delete().eq("id", tagId));
}

export async function loadTaskTagIds(taskId: string): Promise<string[]> {
  const rows = rowsOrThrow<{ tag_id: string }>(
    await backendClient.from("task_tags").select("tag_id").eq("task_id", taskId),
  );
  return rows.map((row) => row.tag_id);
}

/** Sets a task's tags to exactly these in one transaction on the backend. */
export async function replaceTaskTags(accountId: string, taskId: string, tagIds: readonly string[]): Promise<string[]> {
  const ids = [...new Set(tagIds)];
  await callTaskRpc("set_task_tags", { p_account_id: accountId, p_task_id: taskId, p_tag_ids: ids });
  return ids;
}
