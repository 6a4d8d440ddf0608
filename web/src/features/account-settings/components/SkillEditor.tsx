import { useEffect, useState, type FormEvent } from "react";
import type { Skill } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { Input, Label, Textarea } from "@/ui/kit/fields";
import { slugify, type SkillInput } from "../model/skillTexts";
import { EditorActions } from "./EditorActions";

/** Name, identifier, description and instructions of one skill, new or stored. */
export function SkillEditor({
  skill,
  saving,
  onSave,
  onDelete,
  onCancel,
}: {
  skill: Skill | null;
  saving: boolean;
  onSave(input: SkillInput): void;
  onDelete: (() => void) | null;
  onCancel?: () => void;
}) {
  const t = useTranslate();
  const [form, setForm] = useState<SkillInput>({ name: "", description: "", body: "" });
  useEffect(() => {
    setForm({ name: skill?.name ?? "", description: skill?.description ?? "", body: skill?.body ?? "" });
  }, [skill]);
  // On top of the latest form: typing right after another skill was picked
  // lands on the reset form, not on the one the field was drawn with.
  const edit = (change: Partial<SkillInput>) => setForm((previous) => ({ ...previous, ...change }));
  const slug = skill ? skill.slug : slugify(form.name);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave(skill ? { ...form, slug: skill.slug } : form);
  };
  return (
    <form className="flex flex-col gap-3" onSubmit={submit}>
      <div className="flex flex-col gap-1">
        <Label htmlFor="skill-name">{t("account.skillName")}</Label>
        <Input
          id="skill-name"
          maxLength={80}
          value={form.name}
          onChange={(event) => edit({ name: event.target.value })}
        />
        <p className="text-xs text-muted-foreground">
          {t("account.slug")}: <span className="font-mono">{slug || "—"}</span>
        </p>
      </div>
      <div className="flex flex-col gap-1">
        <Label htmlFor="skill-description">{t("account.skillDescription")}</Label>
        <Textarea
          id="skill-description"
          maxLength={2000}
          value={form.description}
          onChange={(event) => edit({ description: event.target.value })}
        />
      </div>
      <div className="flex flex-col gap-1">
        <Label htmlFor="skill-body">{t("account.instructions")}</Label>
        <Textarea
          id="skill-body"
          maxLength={20000}
          rows={10}
          className="font-mono"
          placeholder={t("account.skillBodyPlaceholder")}
          value={form.body}
          onChange={(event) => edit({ body: event.target.value })}
        />
      </div>
      <EditorActions
        creating={!skill}
        saving={saving}
        blank={form.name.trim() === ""}
        onDelete={onDelete}
        onCancel={onCancel}
      />
    </form>
  );
}
