import type { GitIdentity } from "@/features/project-settings";
import { useTranslate } from "@/platform/i18n/locale";
import { Input, Label } from "@/ui/kit";

const NAME_MAX_LENGTH = 200;
const EMAIL_MAX_LENGTH = 320;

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
    <div className="flex flex-col gap-2">
      <Label htmlFor="project-settings-git-name">{t("projectSettings.gitUser")}</Label>
      <Input
        id="project-settings-git-name"
        value={value.name}
        maxLength={NAME_MAX_LENGTH}
        placeholder={fallback?.name || t("projectSettings.gitUserPlaceholder")}
        aria-invalid={problem !== null}
        onChange={(event) => onChange({ ...value, name: event.target.value })}
      />
      <Label htmlFor="project-settings-git-email">{t("projectSettings.gitEmail")}</Label>
      <Input
        id="project-settings-git-email"
        type="email"
        value={value.email}
        maxLength={EMAIL_MAX_LENGTH}
        placeholder={fallback?.email || t("projectSettings.gitEmailPlaceholder")}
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
    </div>
  );
}
