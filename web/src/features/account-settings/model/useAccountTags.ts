import { useCallback, useEffect, useState } from "react";
import { useAuth } from "@/features/auth";
import { createTag, deleteTag, findTagByName, loadTags, updateTag, type Tag, type TagDraft } from "@/features/tasks";

const ACCOUNT_UNAVAILABLE = "Account non disponibile";

/** The account's tags ordered by name, and their edits; a second tag of the same name is refused. */
export function useAccountTags() {
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const [tags, setTags] = useState<Tag[]>([]);
  const [loading, setLoading] = useState(false);

  const reload = useCallback(async () => {
    if (!accountId) return setTags([]);
    setLoading(true);
    try {
      setTags(await loadTags(accountId));
    } finally {
      setLoading(false);
    }
  }, [accountId]);

  useEffect(() => {
    void reload().catch(() => undefined);
  }, [reload]);

  const createAccountTag = async (draft: TagDraft): Promise<Tag> => {
    if (!accountId || !user) throw new Error(ACCOUNT_UNAVAILABLE);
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
