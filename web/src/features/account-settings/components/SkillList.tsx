import type { Skill } from "@/features/tasks";
import { mergeClassNames } from "@/ui/mergeClassNames";

/** Skills by name, each with its line below (description, identifier or kind); the selected one marked. */
export function SkillList({
  label,
  skills,
  selected,
  detailOf,
  onSelect,
  children,
}: {
  label: string;
  skills: readonly Skill[];
  selected: string | null;
  detailOf(skill: Skill): string;
  onSelect(id: string): void;
  children?: React.ReactNode;
}) {
  return (
    <ul aria-label={label} className="flex flex-col gap-1">
      {children}
      {skills.map((skill) => (
        <li key={skill.id}>
          <button
            type="button"
            className={mergeClassNames(
              "flex w-full flex-col rounded-lg px-2 py-1 text-left text-sm",
              skill.id === selected && "bg-accent",
            )}
            onClick={() => onSelect(skill.id)}
          >
            <span className="font-medium">{skill.name}</span>
            <span className="text-xs text-muted-foreground">{detailOf(skill)}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}
