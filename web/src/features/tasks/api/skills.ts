import { backendClient, dataOrThrow, rowsOrThrow } from "@/platform/backend";

export interface Skill {
  id: string;
  account_id: string | null;
  user_id: string | null;
  project_id: string | null;
  created_by: string | null;
  slug: string;
  name: string;
  description: string | null;
  body: string;
  origin: "account" | "user" | string;
}

const italianOrder = new Intl.Collator("it");

/**
 * The skills a user may give an agent in a project: the account's
 * (account-wide, and the project's when one is given) and the user's own.
 */
export async function loadAvailableSkills(
  accountId: string,
  userId: string,
  projectId: string | null = null,
): Promise<Skill[]> {
  const accountQuery = backendClient.from("skills").select("*").eq("account_id", accountId);
  const accountSkills = rowsOrThrow<Skill>(
    await (
      projectId
        ? accountQuery.or(`project_id.is.null,project_id.eq.${JSON.stringify(projectId)}`)
        : accountQuery.is("project_id", null)
    ).order("name"),
  );
  const personal = rowsOrThrow<Skill>(
    await backendClient.from("skills").select("*").eq("user_id", userId).is("account_id", null).order("name"),
  );
  return [...accountSkills, ...personal].sort((a, b) => italianOrder.compare(a.name, b.name));
}

export interface SkillDraft {
  name: string;
  description: string | null;
  body: string;
  slug: string;
  origin: "account" | "user";
}

/** A personal skill (origin "user", or no account) belongs to the user alone; others to the account. */
export function skillRow(
  draft: SkillDraft,
  owner: { accountId: string | null; userId: string; projectId?: string | null },
) {
  const personal = draft.origin === "user" || !owner.accountId;
  return {
    name: draft.name,
    description: draft.description,
    body: draft.body,
    slug: draft.slug,
    origin: personal ? "user" : draft.origin,
    created_by: owner.userId,
    account_id: personal ? null : owner.accountId,
    user_id: personal ? owner.userId : null,
    project_id: personal ? null : (owner.projectId ?? null),
  };
}

export async function createSkill(
  draft: SkillDraft,
  owner: { accountId: string | null; userId: string; projectId?: string | null },
): Promise<Skill> {
  return dataOrThrow(await backendClient.from("skills").insert(skillRow(draft, owner)).select("*").single<Skill>());
}

export async function updateSkill(
  skillId: string,
  changes: Pick<SkillDraft, "name" | "description" | "body">,
): Promise<Skill> {
  return dataOrThrow(
    await backendClient
      .from("skills")
      .update({ name: changes.name, description: changes.description, body: changes.body })
      .eq("id", skillId)
      .select("*")
      .single<Skill>(),
  );
}

export async function deleteSkill(skillId: string): Promise<void> {
  dataOrThrow(await backendClient.from("skills").delete().eq("id", skillId));
}
