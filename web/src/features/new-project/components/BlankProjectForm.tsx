import { useEffect, useState } from "react";
import { useAuth } from "@/features/auth";
import { loadAccountUsers, type AccountUser, LocalFolderField } from "@/features/projects";
import { useProjectLocalPaths, useProjects } from "@/features/projects-store";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { Input, Label, OptionSelect, Textarea } from "@/ui/kit";
import { prepareProjectFolder } from "../model/projectFolder";
import { blankProjectProblems, localFolderProblem, PROJECT_DESCRIPTION_MAX, PROJECT_NAME_MAX } from "../model/wizard";
import { dialogFrame, WizardForm, type CreationFormProps } from "./WizardForm";

function useAccountUsers(accountId: string | null): AccountUser[] {
  const [users, setUsers] = useState<AccountUser[]>([]);
  useEffect(() => {
    if (!accountId) return;
    let current = true;
    loadAccountUsers(accountId).then(
      (found) => current && setUsers(found),
      () => current && setUsers([]),
    );
    return () => {
      current = false;
    };
  }, [accountId]);
  return users;
}

/** An empty project: name, description, folder and owner. */
export function BlankProjectForm(props: CreationFormProps) {
  const t = useTranslate();
  const { user, currentAccount } = useAuth();
  const { createProject } = useProjects();
  const { setPath } = useProjectLocalPaths();
  const users = useAccountUsers(currentAccount?.id ?? null);
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [folder, setFolder] = useState("");
  const [ownerId, setOwnerId] = useState(user?.id ?? "");
  const [folderShown, setFolderShown] = useState(false);
  const [saving, setSaving] = useState(false);
  const problems = blankProjectProblems({ name, description });
  const folderProblem = localFolderProblem(folder, props.desktop);

  const owners = users.map((entry) => {
    const shown = entry.full_name?.trim() || entry.email;
    const you = entry.user_id === user?.id ? ` (${t("common.you")})` : "";
    return { value: entry.user_id, label: `${shown}${you} · ${entry.email}` };
  });

  const save = async () => {
    if (folderProblem) return setFolderShown(true);
    setSaving(true);
    try {
      if (!(await prepareProjectFolder(folder, props.gitEnabled))) return;
      const project = await createProject(name.trim(), ownerId || undefined, description, props.gitEnabled);
      if (props.desktop) setPath(project.id, folder);
      toast.success(t("dashboard.created"));
      props.onCreated();
    } catch {
      toast.error(t("dashboard.createError"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <WizardForm
      title={t("projects.blankTitle")}
      help={t(props.desktop ? "projects.formDesktopHelp" : "projects.formWebHelp")}
      submitLabel={t("projects.createProject")}
      ready={Object.keys(problems).length === 0}
      busy={saving}
      {...dialogFrame(props)}
      onSubmit={() => void save()}
    >
      <div className="flex flex-col gap-2">
        <Label htmlFor="new-project-name">{t("projects.name")}</Label>
        <Input
          id="new-project-name"
          value={name}
          maxLength={PROJECT_NAME_MAX}
          placeholder={t("projects.namePlaceholder")}
          onChange={(event) => setName(event.target.value)}
        />
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="new-project-description">{t("projects.descriptionOptional")}</Label>
        <Textarea
          id="new-project-description"
          rows={4}
          value={description}
          maxLength={PROJECT_DESCRIPTION_MAX}
          onChange={(event) => setDescription(event.target.value)}
        />
      </div>
      {props.desktop ? (
        <LocalFolderField
          required
          id="new-project-folder"
          value={folder}
          problem={folderShown ? folderProblem : null}
          disabled={saving}
          onChange={(next) => {
            setFolder(next);
            setFolderShown(false);
          }}
        />
      ) : null}
      <div className="flex flex-col gap-2">
        <Label htmlFor="new-project-owner">{t("projects.owner")}</Label>
        {owners.length ? (
          <OptionSelect id="new-project-owner" value={ownerId} onValueChange={setOwnerId} options={owners} />
        ) : (
          <p className="text-sm text-muted-foreground">{t("projects.noUsers")}</p>
        )}
      </div>
    </WizardForm>
  );
}
