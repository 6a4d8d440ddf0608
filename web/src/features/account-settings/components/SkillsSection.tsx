import { Plus, Wand2 } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "@/features/toasts";
import type { Skill } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { missingDefaultSkills, type SkillInput } from "../model/skillTexts";
import { useAccountSkills } from "../model/useAccountSkills";
import { GlobalSkills } from "./GlobalSkills";
import { SectionHeader } from "./SectionHeader";
import { SkillEditor } from "./SkillEditor";

const failureText = (failure: unknown, fallback: string) =>
  (failure instanceof Error && failure.message.trim()) || fallback;

/** The account's reusable instructions, and references to skills installed on this computer. */
export function SkillsSection() {
  const t = useTranslate();
  const accountSkills = useAccountSkills();
  const { skills, loading } = accountSkills;
  const [selected, setSelected] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const current = skills.find((skill) => skill.id === selected) ?? null;
  const creating = selected === "new";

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
        await accountSkills.saveSkill(current.id, input);
        toast.success(t("account.skillUpdated"));
      } else {
        const created = await accountSkills.createSkill(input);
        setSelected(created.id);
        toast.success(t("account.skillCreated"));
      }
    }, "account.saveFailed");

  const remove = async (skill: Skill) => {
    const local = skill.origin === "local";
    const question = t(local ? "account.removeLocalConfirm" : "account.deleteSkillConfirm", { name: skill.name });
    if (!(await askConfirmation(question, { destructive: true }))) return;
    await run(async () => {
      await accountSkills.removeSkill(skill.id);
      setSelected(null);
      toast.success(t(local ? "account.refRemoved" : "account.skillDeleted"));
    }, "account.deleteFailed");
  };

  const addReference = (reference: { slug: string; name: string }) =>
    void run(async () => {
      const created = await accountSkills.addLocalReference(reference);
      setSelected(created.id);
      toast.success(t("account.linkedAccount", { name: created.name }));
    }, "account.addFailed");

  const installDefaults = () =>
    void run(async () => {
      const added = await accountSkills.installDefaults();
      toast.success(added > 0 ? t("account.defaultsAdded", { count: added }) : t("account.defaultsPresent"));
    }, "account.installFailed");

  const defaultsMissing = missingDefaultSkills(skills.map((skill) => skill.slug)).length > 0;

  return (
    <section className="flex flex-col gap-4">
      {isDesktopApp() ? <GlobalSkills accountSkills={skills} busy={busy} onAdd={addReference} /> : null}
      <SectionHeader
        title={t("account.skillsTitle")}
        body={t("account.skillsBody")}
        action={
          <div className="flex gap-2">
            {defaultsMissing ? (
              <Button variant="outline" disabled={busy} onClick={installDefaults}>
                <Wand2 aria-hidden /> {t("account.defaults")}
              </Button>
            ) : null}
            <Button variant="outline" onClick={() => setSelected("new")}>
              <Plus aria-hidden /> {t("account.newSkill")}
            </Button>
          </div>
        }
      />
      <div className="grid gap-4 lg:grid-cols-[16rem_1fr]">
        <ul aria-label={t("account.skillsTitle")} className="flex flex-col gap-1">
          {loading && skills.length === 0 ? <li className="text-sm">{t("account.loadingSkills")}</li> : null}
          {skills.map((skill) => (
            <li key={skill.id}>
              <button
                type="button"
                className={mergeClassNames(
                  "flex w-full flex-col rounded-lg px-2 py-1 text-left text-sm",
                  skill.id === selected && "bg-accent",
                )}
                onClick={() => setSelected(skill.id)}
              >
                <span className="font-medium">{skill.name}</span>
                <span className="text-xs text-muted-foreground">
                  {skill.origin === "local" ? t("account.localRef") : skill.description || skill.slug}
                </span>
              </button>
            </li>
          ))}
        </ul>
        {current?.origin === "local" ? (
          <div className="flex flex-col gap-2">
            <p className="font-medium">{current.name}</p>
            <p className="text-xs text-muted-foreground">
              {t("account.slug")}: <span className="font-mono">{current.slug}</span>
            </p>
            <p className="text-sm">{t("account.localRefBody", { slug: current.slug })}</p>
            <div>
              <Button variant="destructive" disabled={busy} onClick={() => void remove(current)}>
                {t("account.removeRef")}
              </Button>
            </div>
          </div>
        ) : current || creating ? (
          <SkillEditor
            skill={creating ? null : current}
            saving={busy}
            onSave={save}
            onDelete={current ? () => void remove(current) : null}
          />
        ) : (
          <p className="text-sm text-muted-foreground">{t("account.pickOrCreateSkill")}</p>
        )}
      </div>
    </section>
  );
}
