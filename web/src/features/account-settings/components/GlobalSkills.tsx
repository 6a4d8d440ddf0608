import { useEffect, useState } from "react";
import { loadGlobalSkills } from "@/features/agents";
import type { Skill } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";

interface GlobalSkill {
  slug: string;
  name: string;
  description: string;
  fileCount: number;
}

const globalSkillOf = (entry: Record<string, unknown> & { slug: string }): GlobalSkill => ({
  slug: entry.slug,
  name: typeof entry.name === "string" && entry.name.trim() ? entry.name : entry.slug,
  description: typeof entry.description === "string" ? entry.description : "",
  fileCount: typeof entry.fileCount === "number" ? entry.fileCount : 0,
});

/** The skills installed on this computer, each offered as a reference for the account. */
export function GlobalSkills({
  accountSkills,
  busy,
  onAdd,
}: {
  accountSkills: Skill[];
  busy: boolean;
  onAdd(skill: { slug: string; name: string }): void;
}) {
  const t = useTranslate();
  const [skills, setSkills] = useState<GlobalSkill[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    loadGlobalSkills()
      .then((list) => live && setSkills(list.filter((entry) => typeof entry.slug === "string").map(globalSkillOf)))
      .catch((failure: unknown) => {
        if (!live) return;
        setError((failure instanceof Error && failure.message.trim()) || t("account.globalReadFailed"));
        setSkills([]);
      });
    return () => {
      live = false;
    };
  }, [t]);
  const inAccount = new Set(accountSkills.map((skill) => skill.slug));
  return (
    <section className="flex flex-col gap-2 rounded-lg border p-4">
      <h3 className="text-sm font-semibold">{t("account.globalSkills")}</h3>
      <p className="text-sm text-muted-foreground">{t("account.globalSkillsBody")}</p>
      {skills === null ? <p className="text-sm">{t("account.readingGlobal")}</p> : null}
      {error ? <p className="text-sm text-destructive">{error}</p> : null}
      {skills?.length === 0 && !error ? <p className="text-sm">{t("account.emptyGlobal")}</p> : null}
      <ul className="flex flex-col gap-2">
        {skills?.map((skill) => (
          <li key={skill.slug} className="flex items-center gap-2">
            <span className="min-w-0 flex-1 text-sm">
              <span className="block font-medium">{skill.name}</span>
              <span className="block text-xs text-muted-foreground">
                {skill.description || skill.slug}
                {skill.fileCount > 0 ? ` · ${t("account.extraFiles", { count: skill.fileCount })}` : null}
              </span>
            </span>
            <Button
              size="sm"
              variant="outline"
              disabled={busy || inAccount.has(skill.slug)}
              onClick={() => onAdd({ slug: skill.slug, name: skill.name })}
            >
              {t(inAccount.has(skill.slug) ? "account.inAccount" : "common.add")}
            </Button>
          </li>
        ))}
      </ul>
    </section>
  );
}
