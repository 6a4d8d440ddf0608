// The user's default assignee for the persona's new tasks in this account,
// and the persons of a project who can be it.
import { useCallback, useEffect, useState } from "react";
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import type { ProjectPerson, TaskDefault } from "./defaultAssignee";
import { peopleOf } from "./useProposalNames";

type Scope = { accountId: string; userId: string };

const failure = (error: { message?: string } | null) =>
  new Error(error?.message || translate("tobbin.assigneeNotSaved"));

async function readDefault({ accountId, userId }: Scope): Promise<string | null> {
  const { data, error } = await backendClient
    .from("office_brain_task_defaults")
    .select("assignee_id")
    .eq("account_id", accountId)
    .eq("user_id", userId)
    .maybeSingle<{ assignee_id: string | null }>();
  if (error) throw failure(error);
  return data?.assignee_id ?? null;
}

/** Only the assignee may change on a stored row: update it, or make the row when there is none. */
async function writeDefault({ accountId, userId }: Scope, assigneeId: string, mayInsert = true): Promise<void> {
  const updated = await backendClient
    .from("office_brain_task_defaults")
    .update({ assignee_id: assigneeId })
    .eq("account_id", accountId)
    .eq("user_id", userId)
    .select("account_id");
  if (updated.error) throw failure(updated.error);
  if (updated.data?.length || !mayInsert) return;
  const inserted = await backendClient
    .from("office_brain_task_defaults")
    .insert({ account_id: accountId, user_id: userId, assignee_id: assigneeId });
  // another window made the row meanwhile: ours is the newer choice
  if (inserted.error?.code === "23505") return writeDefault({ accountId, userId }, assigneeId, false);
  if (inserted.error) throw failure(inserted.error);
}

export function useTaskDefault(scope: Scope | null): TaskDefault & { save(assigneeId: string): void } {
  const accountId = scope?.accountId ?? null;
  const userId = scope?.userId ?? null;
  const [row, setRow] = useState<TaskDefault>({ assigneeId: null, loading: true, saving: false, error: null });
  useEffect(() => {
    if (!accountId || !userId) return;
    let live = true;
    readDefault({ accountId, userId })
      .then((assigneeId) => live && setRow({ assigneeId, loading: false, saving: false, error: null }))
      .catch((failed: Error) => live && setRow((current) => ({ ...current, loading: false, error: failed.message })));
    return () => {
      live = false;
    };
  }, [accountId, userId]);
  const save = useCallback(
    (assigneeId: string) => {
      if (!accountId || !userId) return;
      setRow((current) => ({ ...current, saving: true, error: null }));
      writeDefault({ accountId, userId }, assigneeId)
        .then(() => setRow({ assigneeId, loading: false, saving: false, error: null }))
        .catch((failed: Error) => setRow((current) => ({ ...current, saving: false, error: failed.message })));
    },
    [accountId, userId],
  );
  return { ...row, save };
}

/** The project's persons by name; null while they load. */
export function useProjectPeople(projectId: string | null): ProjectPerson[] | null {
  const [people, setPeople] = useState<ProjectPerson[] | null>(null);
  useEffect(() => {
    let live = true;
    setPeople(null);
    if (!projectId) return;
    void (async () => {
      const members = await backendClient.from("project_members").select("user_id").eq("project_id", projectId);
      if (members.error) throw failure(members.error);
      const names = await peopleOf(((members.data ?? []) as { user_id: string }[]).map((member) => member.user_id));
      return [...names].map(([id, name]) => ({ id, name })).sort((a, b) => a.name.localeCompare(b.name));
    })()
      .catch(() => [])
      .then((found) => live && setPeople(found));
    return () => {
      live = false;
    };
  }, [projectId]);
  return people;
}
