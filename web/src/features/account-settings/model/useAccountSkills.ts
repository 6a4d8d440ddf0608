import { deleteSkill, type Skill } from "@/features/tasks";
import { insertAccountSkills, loadAccountSkills, updateAccountSkill, type AccountSkillRow } from "../api/accountSkills";
import { useAccountRows } from "./useAccountRows";
import { checkLocalReference, checkSkillInput, missingDefaultSkills, type SkillInput } from "./skillTexts";

function checked(input: SkillInput) {
  const result = checkSkillInput(input);
  if (!result.ok) throw new Error(result.error);
  return result.skill;
}

/** The account's skills without a project, ordered by name, with their edits. */
export function useAccountSkills() {
  const { rows: skills, loading, reload, owner } = useAccountRows(loadAccountSkills);

  // Read again before each insert, so an identifier another window just took is refused here.
  const slugsNow = async (account: string) => new Set((await loadAccountSkills(account)).map((skill) => skill.slug));
  const insert = async (rows: AccountSkillRow[]) => {
    const created = await insertAccountSkills(rows);
    await reload();
    return created;
  };

  return {
    skills,
    loading,
    reload,
    createSkill: async (input: SkillInput): Promise<Skill> => {
      const who = owner();
      const skill = checked(input);
      if ((await slugsNow(who.account_id)).has(skill.slug))
        throw new Error("Esiste già una skill con questo identificativo.");
      const [created] = await insert([{ ...who, ...skill, origin: "account" }]);
      return created;
    },
    addLocalReference: async (reference: { slug: string; name: string }): Promise<Skill> => {
      const who = owner();
      const error = checkLocalReference(reference);
      if (error) throw new Error(error);
      if ((await slugsNow(who.account_id)).has(reference.slug))
        throw new Error("Questa skill è già collegata all’account.");
      const [created] = await insert([
        { ...who, slug: reference.slug, name: reference.name.trim(), description: "", body: "", origin: "local" },
      ]);
      return created;
    },
    saveSkill: async (id: string, input: SkillInput) => {
      const { name, description, body } = checked(input);
      await updateAccountSkill(id, { name, description, body });
      await reload();
    },
    removeSkill: async (id: string) => {
      await deleteSkill(id);
      await reload();
    },
    /** Adds the default skills the account lacks; the number added. */
    installDefaults: async (): Promise<number> => {
      const who = owner();
      const missing = missingDefaultSkills(await slugsNow(who.account_id));
      if (missing.length > 0) await insert(missing.map((skill) => ({ ...who, ...skill, origin: "account" as const })));
      return missing.length;
    },
  };
}
