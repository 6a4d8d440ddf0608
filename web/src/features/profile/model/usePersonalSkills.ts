import { useCallback, useEffect, useState } from "react";
import { checkSkillInput, type SkillInput } from "@/features/account-settings";
import { useAuth } from "@/features/auth";
import { createSkill, deleteSkill, updateSkill, type Skill } from "@/features/tasks";
import { backendClient, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";

async function loadPersonalSkills(userId: string): Promise<Skill[]> {
  return rowsOrThrow<Skill>(
    await backendClient.from("skills").select("*").eq("user_id", userId).is("account_id", null).order("name"),
  );
}

function checked(input: SkillInput) {
  const result = checkSkillInput(input);
  if (!result.ok) throw new Error(result.error);
  return result.skill;
}

/** The user's own skills (no account), by name, with their edits. */
export function usePersonalSkills() {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const [skills, setSkills] = useState<Skill[]>([]);
  const [loading, setLoading] = useState(true);

  const reload = useCallback(async () => {
    if (!userId) return;
    setLoading(true);
    try {
      setSkills(await loadPersonalSkills(userId));
    } finally {
      setLoading(false);
    }
  }, [userId]);

  useEffect(() => {
    void reload().catch(() => undefined);
  }, [reload]);

  const requireUser = () => {
    if (!userId) throw new Error(translate("profile.userUnavailable"));
    return userId;
  };

  return {
    skills,
    loading,
    reload,
    createSkill: async (input: SkillInput): Promise<Skill> => {
      const owner = requireUser();
      const skill = checked(input);
      // read again, so an identifier another window just took is refused here
      if ((await loadPersonalSkills(owner)).some((existing) => existing.slug === skill.slug)) {
        throw new Error(translate("profile.personalSkillSlugTaken"));
      }
      const created = await createSkill({ ...skill, origin: "user" }, { accountId: null, userId: owner });
      await reload();
      return created;
    },
    saveSkill: async (id: string, input: SkillInput) => {
      requireUser();
      const { name, description, body } = checked(input);
      const saved = await updateSkill(id, { name, description, body });
      setSkills((previous) => previous.map((skill) => (skill.id === id ? saved : skill)));
    },
    removeSkill: async (id: string) => {
      await deleteSkill(id);
      setSkills((previous) => previous.filter((skill) => skill.id !== id));
    },
  };
}
