import { useEffect, useState } from "react";
import { toast } from "@/features/toasts";
import type { Skill } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { askConfirmation } from "@/ui/confirm";
import type { SkillInput } from "./skillTexts";

export interface SkillOperations {
  createSkill(input: SkillInput): Promise<Skill>;
  saveSkill(id: string, input: SkillInput): Promise<void>;
  removeSkill(id: string): Promise<void>;
}

/** The texts a list of skills confirms its edits with; delete's depend on the skill. */
export interface SkillEditingTexts {
  created: string;
  updated: string;
  deleteConfirm(skill: Skill): string;
  deleted(skill: Skill): string;
}

const failureText = (failure: unknown, fallback: string) =>
  (failure instanceof Error && failure.message.trim()) || fallback;

/**
 * The selection of a skills list (the first skill until one is chosen, or
 * "new"), and its saves and deletes with their toasts, one at a time.
 */
export function useSkillEditing(skills: readonly Skill[], operations: SkillOperations, texts: SkillEditingTexts) {
  const t = useTranslate();
  const [selected, setSelected] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const current = skills.find((skill) => skill.id === selected) ?? null;

  useEffect(() => {
    if (selected === null && skills.length > 0) setSelected(skills[0].id);
  }, [skills, selected]);

  const run = async (work: () => Promise<void>, fallback: string) => {
    setBusy(true);
    try {
      await work();
    } catch (failure) {
      toast.error(failureText(failure, t(fallback)));
    } finally {
      setBusy(false);
    }
  };

  const save = (input: SkillInput) =>
    void run(async () => {
      if (current) {
        await operations.saveSkill(current.id, input);
        toast.success(t(texts.updated));
      } else {
        const created = await operations.createSkill(input);
        setSelected(created.id);
        toast.success(t(texts.created));
      }
    }, "account.saveFailed");

  const remove = async (skill: Skill) => {
    if (!(await askConfirmation(t(texts.deleteConfirm(skill), { name: skill.name }), { destructive: true }))) return;
    await run(async () => {
      await operations.removeSkill(skill.id);
      setSelected(null);
      toast.success(t(texts.deleted(skill)));
    }, "account.deleteFailed");
  };

  return { selected, setSelected, current, creating: selected === "new", busy, run, save, remove };
}
