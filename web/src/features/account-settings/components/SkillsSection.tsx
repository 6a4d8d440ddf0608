import { Plus, Wand2 } from "lucide-react";
import { toast } from "@/features/toasts";
import type { Skill } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { missingDefaultSkills } from "../model/skillTexts";
import { useSkillEditing } from "../model/useSkillEditing";
import { useAccountSkills } from "../model/useAccountSkills";
import { GlobalSkills } from "./GlobalSkills";
import { SectionHeader } from "./SectionHeader";
import { SkillEditor } from "./SkillEditor";
import { SkillList } from "./SkillList";

const TEXTS = {
  created: "account.skillCreated",
  updated: "account.skillUpdated",
  deleteConfirm: (skill: Skill) =>
    skill.origin === "local" ? "account.removeLocalConfirm" : "account.deleteSkillConfirm",
  deleted: (skill: Skill) => (skill.origin === "local" ? "account.refRemoved" : "account.skillDeleted"),
};

/** The account's reusable instructions, and references to skills installed on this computer. */
export function SkillsSection() {
  const t = useTranslate();
  const accountSkills = useAccountSkills();
  const { skills, loading } = accountSkills;
  const { selected, setSelected, current, creating, busy, run, save, remove } = useSkillEditing(
    skills,
    accountSkills,
    TEXTS,
  );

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
        <SkillList
          label={t("account.skillsTitle")}
          skills={skills}
          selected={selected}
          detailOf={(skill) => (skill.origin === "local" ? t("account.localRef") : skill.description || skill.slug)}
          onSelect={setSelected}
        >
          {loading && skills.length === 0 ? <li className="text-sm">{t("account.loadingSkills")}</li> : null}
        </SkillList>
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
            onCancel={() => setSelected(null)}
          />
        ) : (
          <p className="text-sm text-muted-foreground">{t("account.pickOrCreateSkill")}</p>
        )}
      </div>
    </section>
  );
}
