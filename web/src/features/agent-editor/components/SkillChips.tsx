import type { Skill } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";

/** One toggle per skill offered to the account; a personal one is marked as such. */
export function SkillChips({
  skills,
  loaded,
  selected,
  onChange,
}: {
  skills: readonly Skill[];
  loaded: boolean;
  selected: readonly string[];
  onChange(skillIds: string[]): void;
}) {
  const t = useTranslate();
  if (loaded && skills.length === 0) return <p className="text-sm text-muted-foreground">{t("tasks.noSkills")}</p>;
  const toggle = (id: string) =>
    onChange(selected.includes(id) ? selected.filter((entry) => entry !== id) : [...selected, id]);
  return (
    <div className="flex flex-wrap gap-2">
      {skills.map((skill) => {
        const personal = skill.origin === "user";
        const on = selected.includes(skill.id);
        return (
          <button
            key={skill.id}
            type="button"
            aria-pressed={on}
            title={personal ? t("tasks.personalSkillHint") : (skill.description ?? undefined)}
            onClick={() => toggle(skill.id)}
            className={mergeClassNames(
              "rounded-full border px-3 py-1 text-xs",
              on ? "border-primary bg-primary text-primary-foreground" : "hover:bg-accent",
            )}
          >
            {skill.name}
            {personal ? ` ${t("tasks.personalSuffix")}` : ""}
          </button>
        );
      })}
    </div>
  );
}
