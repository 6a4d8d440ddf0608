import type { GitIdentity } from "../settings";
import { useTranslate } from "@/platform/i18n/locale";
import { Input, Label } from "@/ui/kit";

export interface ProjectGitIdentityFieldsProps {
  value: GitIdentity;
  /** What is used where a field is left empty: the profile's name and e-mail. */
  fallback: GitIdentity | null;
  problem: string | null;
  onChange(identity: GitIdentity): void;
}

/** The author name and e-mail of this person's commits for the project, kept on this computer. */
export function ProjectGitIdentityFields({ value, fallback, problem, onChange }: ProjectGitIdentityFieldsProps) {
  const t = useTranslate();
  return (
    <fieldset className="flex flex-col gap-2">
      <legend className="text-sm font-medium">{t("projectSettings.gitIdentity")}</legend>
      <Label htmlFor="project-settings-git-name">{t("projectSettings.gitAuthorName")}</Label>
      <Input
        id="project-settings-git-name"
        value={value.name}
        placeholder={fallback?.name}
        aria-invalid={problem !== null}
        onChange={(event) => onChange({ ...value, name: event.target.value })}
      />
      <Label htmlFor="project-settings-git-email">{t("projectSettings.gitAuthorEmail")}</Label>
      <Input
        id="project-settings-git-email"
        type="email"
        value={value.email}
        placeholder={fallback?.email}
        aria-invalid={problem !== null}
        onChange={(event) => onChange({ ...value, email: event.target.value })}
      />
      {problem ? (
        <p className="text-xs text-destructive" role="alert">
          {t(problem)}
        </p>
      ) : (
        <p className="text-xs text-muted-foreground">{t("projectSettings.gitIdentityHint")}</p>
      )}
    </fieldset>
  );
}
