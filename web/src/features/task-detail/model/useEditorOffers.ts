import { useCallback, useMemo } from "react";
import { translate } from "@/platform/i18n/translator";
import { useProjectMembers } from "@/features/project-members";
import { columnTitle, useAccountColumns } from "@/features/tasks";
import { useAccountTags } from "./useAccountTags";

/** What the task form offers to choose among in a project: its columns, its people, the account's tags. */
export function useEditorOffers(accountId: string | null, projectId: string, userId: string | null) {
  const columns = useAccountColumns();
  const members = useProjectMembers(projectId, userId);
  const tags = useAccountTags(accountId);
  const titleOf = useCallback(
    (key: string) => {
      const found = columnTitle(key, columns.defs);
      return "title" in found ? found.title : translate(found.titleKey);
    },
    [columns.defs],
  );
  const people = useMemo(
    () =>
      members.members.map((member) => ({
        user_id: member.user_id,
        full_name: member.profile.full_name,
        email: member.profile.email,
      })),
    [members.members],
  );
  return { columns, members, tags, titleOf, people };
}
