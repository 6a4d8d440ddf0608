import { useAccountRows } from "./useAccountRows";
import { createTag, deleteTag, findTagByName, loadTags, updateTag, type Tag, type TagDraft } from "@/features/tasks";

/** The account's tags ordered by name, and their edits; a second tag of the same name is refused. */
export function useAccountTags() {
  const { rows: tags, loading, reload, owner } = useAccountRows(loadTags);

  const createAccountTag = async (draft: TagDraft): Promise<Tag> => {
    const { account_id: accountId } = owner();
    if (findTagByName(await loadTags(accountId), draft.name)) throw new Error("Esiste già un tag con questo nome.");
    const tag = await createTag(accountId, draft);
    await reload();
    return tag;
  };
  const saveTag = async (id: string, draft: TagDraft) => {
    await updateTag(id, draft);
    await reload();
  };
  const removeTag = async (id: string) => {
    await deleteTag(id);
    await reload();
  };

  return { tags, loading, createTag: createAccountTag, saveTag, removeTag, reload };
}
