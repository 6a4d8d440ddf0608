import { useTranslate } from "@/platform/i18n/locale";
import { Label, Textarea } from "@/ui/kit";
import { PROJECT_DESCRIPTION_MAX } from "../model/settingsForm";

/** "Descrizione": the owner writes it, with a counter of the characters typed; others read it. */
export function ProjectDescriptionField({
  value,
  canEdit,
  onChange,
}: {
  value: string;
  canEdit: boolean;
  onChange(description: string): void;
}) {
  const t = useTranslate();
  if (!canEdit)
    return (
      <div className="flex flex-col gap-1">
        <span className="text-sm font-medium">{t("projectSettings.descriptionLabel")}</span>
        <p className="text-sm whitespace-pre-wrap text-muted-foreground">
          {value.trim() ? value : t("projectPage.noDescription")}
        </p>
      </div>
    );
  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor="project-settings-description">{t("projectSettings.descriptionLabel")}</Label>
      <Textarea
        id="project-settings-description"
        value={value}
        maxLength={PROJECT_DESCRIPTION_MAX}
        placeholder={t("projectSettings.descriptionPlaceholder")}
        aria-describedby="project-settings-description-count"
        onChange={(event) => onChange(event.target.value)}
      />
      <p id="project-settings-description-count" className="self-end text-xs text-muted-foreground">
        {t("projectSettings.descriptionCount", { count: value.length, max: PROJECT_DESCRIPTION_MAX })}
      </p>
    </div>
  );
}
