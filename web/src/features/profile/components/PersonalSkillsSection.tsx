import { Plus } from "lucide-react";
import { SkillEditor, SkillList, useSkillEditing } from "@/features/account-settings";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { usePersonalSkills } from "../model/usePersonalSkills";

const TEXTS = {
  created: "profile.personalSkillCreated",
  updated: "profile.personalSkillUpdated",
  deleteConfirm: () => "profile.deletePersonalSkillConfirm",
  deleted: () => "profile.personalSkillDeleted",
};

/** Instructions only this user gives their agents: a list and the editor of the chosen one. */
export function PersonalSkillsSection() {
  const t = useTranslate();
  const personal = usePersonalSkills();
  const { skills, loading } = personal;
  const { selected, setSelected, current, creating, busy, save, remove } = useSkillEditing(skills, personal, TEXTS);

  const editor = () => {
    if (current || creating) {
      return (
        <SkillEditor
          skill={creating ? null : current}
          saving={busy}
          onSave={save}
          onDelete={current ? () => void remove(current) : null}
          onCancel={() => setSelected(null)}
        />
      );
    }
    if (loading) return <p className="text-sm text-muted-foreground">{t("account.loadingSkills")}</p>;
    if (skills.length === 0) return <p className="text-sm text-muted-foreground">{t("profile.emptyPersonalSkills")}</p>;
    return <p className="text-sm text-muted-foreground">{t("account.pickOrCreateSkill")}</p>;
  };

  return (
    <Card>
      <CardHeader className="flex flex-row flex-wrap items-start justify-between gap-2">
        <div>
          <CardTitle>{t("profile.personalSkillsTitle")}</CardTitle>
          <CardDescription>{t("profile.personalSkillsBody")}</CardDescription>
        </div>
        <Button variant="outline" onClick={() => setSelected("new")}>
          <Plus aria-hidden /> {t("account.newSkill")}
        </Button>
      </CardHeader>
      <CardContent className="grid gap-4 lg:grid-cols-[14rem_1fr]">
        <SkillList
          label={t("profile.personalSkillsTitle")}
          skills={skills}
          selected={selected}
          detailOf={(skill) => skill.description || skill.slug}
          onSelect={setSelected}
        />
        {editor()}
      </CardContent>
    </Card>
  );
}
