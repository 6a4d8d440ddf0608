// The account's own skills (no project) in the backend.
import { backendClient, dataOrThrow, rowsOrThrow } from "@/platform/backend";
import type { Skill } from "@/features/tasks";

export async function loadAccountSkills(accountId: string): Promise<Skill[]> {
  return rowsOrThrow<Skill>(
    await backendClient.from("skills").select("*").eq("account_id", accountId).is("project_id", null).order("name"),
  );
}

export interface AccountSkillRow {
  account_id: string;
  created_by: string;
  slug: string;
  name: string;
  description: string;
  body: string;
  origin: "account" | "local";
}

export async function insertAccountSkills(rows: AccountSkillRow[]): Promise<Skill[]> {
  const stored = rows.map((row) => ({ ...row, project_id: null }));
  return rowsOrThrow<Skill>(await backendClient.from("skills").insert(stored).select("*"));
}

export async function updateAccountSkill(id: string, texts: { name: string; description: string; body: string }) {
  return dataOrThrow(await backendClient.from("skills").update(texts).eq("id", id).select("*").single<Skill>());
}
