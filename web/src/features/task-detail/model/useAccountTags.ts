import { useCallback, useEffect, useState } from "react";
import { colorForTagName, createTag, loadTags, type Tag } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import { byItalianName } from "./tagChoice";

/**
 * The account's tags, sorted by name as Italian reads them. A new tag gets
 * the colour its name hashes to; a name the account has already (ignoring
 * case) gives back that tag instead of a twin.
 */
export function useAccountTags(accountId: string | null) {
  const [tags, setTags] = useState<Tag[]>([]);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!accountId) return;
    let live = true;
    loadTags(accountId)
      .then((loaded) => live && setTags(byItalianName(loaded)))
      .catch((failure: unknown) => live && setError(failure instanceof Error ? failure.message : String(failure)));
    return () => {
      live = false;
    };
  }, [accountId]);

  const addTag = useCallback(
    async (name: string): Promise<Tag> => {
      if (!accountId) throw new Error(translate("taskDetail.accountUnavailable"));
      const tag = await createTag(accountId, { name, color: colorForTagName(name) });
      setTags((current) => byItalianName([...current.filter((entry) => entry.id !== tag.id), tag]));
      return tag;
    },
    [accountId],
  );

  return { tags, error, addTag };
}
