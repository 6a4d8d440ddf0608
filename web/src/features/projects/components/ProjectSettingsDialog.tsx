import { useEffect, useState, type FormEvent } from "react";
import { useAuth } from "@/features/auth";
import {
  ProjectFullAccessSwitch,
  ProjectGitInitCancelledError,
  gitIdentityProblem,
  initializeProjectFolderGit,
  resolveProjectGitIdentity,
  storedProjectGitIdentity,
  storeProjectGitIdentity,
} from "@/features/git";
import { LocalFolderField } from "./LocalFolderField";
import { useProjectLocalPath, type ProjectEntry } from "@/features/projects-store";
import { ApprovalPolicyEditor, type ApprovalPerson, type ApprovalPolicyDraft } from "@/features/task-approvals";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import {
  Button,
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  Switch,
  Textarea,
} from "@/ui/kit";
import { saveProjectAppearance, type ProjectAppearance } from "../api/projectLogo";
import { primaryBranchError, settingsPatch, settingsValuesOf, type ProjectSettingsValues } from "../model/settingsForm";
import { ProjectAppearanceField } from "./ProjectAppearanceField";
import { ProjectDescriptionField } from "./ProjectDescriptionField";
import { ProjectGitIdentityFields } from "./ProjectGitIdentityFields";
import type { GitIdentity } from "@/features/project-settings";

const NO_IDENTITY: GitIdentity = { name: "", email: "" };

/** This person's stored author identity for the project, what stands in for it, and saving it. */
function useGitIdentityForm(projectId: string, open: boolean) {
  const { user, profile } = useAuth();
  const scope = user?.id ?? null;
  const stored = storedProjectGitIdentity(projectId, scope) ?? NO_IDENTITY;
  const [identity, setIdentity] = useState<GitIdentity>(stored);
  useEffect(() => {
    if (open) setIdentity(storedProjectGitIdentity(projectId, scope) ?? NO_IDENTITY);
  }, [open, projectId, scope]);
  const changed = identity.name.trim() !== stored.name || identity.email.trim() !== stored.email;
  return {
    identity,
    setIdentity,
    fallback: resolveProjectGitIdentity(null, profile, user ? { id: user.id, email: user.email } : null),
    problem: gitIdentityProblem(identity),
    changed: changed && scope !== null,
    save: () => (scope ? storeProjectGitIdentity(scope, projectId, identity) : Promise.resolve()),
  };
}

/**
 * "Config": what all members share (name, appearance, description, agent
 * context, git switches, primary branch) and what stays on this computer
 * (the folder, full access, the personal git identity).
 */
export function ProjectSettingsDialog({
  project,
  isOwner,
  people,
  open,
  onOpenChange,
  onSave,
}: {
  project: ProjectEntry;
  isOwner: boolean;
  /** The project's members, who may be chosen as approvers. */
  people: readonly ApprovalPerson[];
  open: boolean;
  onOpenChange(open: boolean): void;
  onSave(patch: Record<string, unknown>): Promise<unknown>;
}) {
  const t = useTranslate();
  const { user, currentAccount } = useAuth();
  const [policyDraft, setPolicyDraft] = useState<ApprovalPolicyDraft | null>(null);
  const scope = user?.id ?? null;
  const showFolder = isDesktopApp();
  const { localPath: savedLocalPath, setLocalPath } = useProjectLocalPath(project.id);
  // The folder typed or chosen here is kept on "Salva" only; "Annulla" drops it.
  const [folderDraft, setFolderDraft] = useState<string | null>(null);
  const localPath = folderDraft ?? savedLocalPath;
  const folderChanged = folderDraft !== null && folderDraft.trim() !== (savedLocalPath ?? "");
  const [form, setForm] = useState<ProjectSettingsValues>(() => settingsValuesOf(project));
  const [logoFile, setLogoFile] = useState<File | null>(null);
  const [saving, setSaving] = useState(false);
  const gitIdentity = useGitIdentityForm(project.id, open);
  useEffect(() => {
    if (open && !saving) {
      setForm(settingsValuesOf(project));
      setLogoFile(null);
      setFolderDraft(null);
    }
    // Only opening resets the form; the project changing under it while open does not.
  }, [open]);
  const set = <K extends keyof ProjectSettingsValues>(field: K, value: ProjectSettingsValues[K]) =>
    setForm((current) => ({ ...current, [field]: value }));
  const branchError = primaryBranchError(form);
  const patch = settingsPatch(project, form, isOwner);
  const appearanceChanged = "icon" in patch || "logo_path" in patch || logoFile !== null;
  const changed =
    Object.keys(patch).length > 0 || logoFile !== null || gitIdentity.changed || policyDraft !== null || folderChanged;
  const canSave = !saving && form.name.trim() !== "" && branchError === null && gitIdentity.problem === null && changed;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSave) return;
    setSaving(true);
    try {
      // A folder that is not yet a repository is made one, once the person agrees, before git is switched on.
      if (showFolder && patch.git_enabled === true) await initializeProjectFolderGit(localPath);
      if (policyDraft) await policyDraft.save();
      let cleanupFailed = false;
      if (appearanceChanged) {
        const appearance = { icon: form.icon, logo_path: form.logoPath };
        const apply = (chosen: ProjectAppearance) => onSave({ ...patch, ...chosen });
        ({ cleanupFailed } = await saveProjectAppearance(project, appearance, logoFile, apply));
      } else if (Object.keys(patch).length > 0) await onSave(patch);
      // Kept on this computer only once the shared settings are saved: a refused save leaves it as it was.
      if (gitIdentity.changed) await gitIdentity.save();
      if (folderChanged) setLocalPath(folderDraft?.trim() || null);
      toast.success(t("projectSettings.saved"));
      if (cleanupFailed) toast.warning(t("projectSettings.oldLogoKept"));
      onOpenChange(false);
    } catch (failure) {
      if (!(failure instanceof ProjectGitInitCancelledError)) toast.error(t("projectSettings.failed"));
    } finally {
      setSaving(false);
    }
  };
  const toggle = (
    field: "gitEnabled" | "releaseEnabled" | "changelogEnabled" | "conventionsEnabled",
    label: string,
    hint: string,
  ) => (
    <div className="flex flex-col gap-1">
      <label className="flex items-center gap-2 text-sm">
        <Switch checked={form[field]} disabled={!isOwner} onChange={(event) => set(field, event.target.checked)} />
        {t(label)}
      </label>
      <p className="text-xs text-muted-foreground">{t(hint)}</p>
    </div>
  );

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && onOpenChange(next)}>
      <DialogContent busy={saving} data-testid="project-settings-dialog">
        <form onSubmit={(event) => void submit(event)} className="contents">
          <DialogHeader>
            <DialogTitle>{t("projectSettings.title")}</DialogTitle>
            <DialogDescription>
              {t(showFolder ? "projectSettings.descriptionWithFolder" : "projectSettings.description")}
            </DialogDescription>
          </DialogHeader>
          <DialogBody className="flex flex-col gap-3 overflow-y-auto">
            <Label htmlFor="project-settings-name">{t("projectSettings.name")}</Label>
            <Input
              id="project-settings-name"
              value={form.name}
              maxLength={200}
              onChange={(event) => set("name", event.target.value)}
            />
            <ProjectAppearanceField
              name={form.name}
              icon={form.icon}
              logoPath={form.logoPath}
              file={logoFile}
              disabled={!isOwner}
              onIcon={(icon) => {
                setLogoFile(null);
                setForm((current) => ({ ...current, icon, logoPath: null }));
              }}
              onFile={(file) => {
                setLogoFile(file);
                set("logoPath", null);
              }}
            />
            <ProjectDescriptionField
              value={form.description}
              canEdit={isOwner}
              onChange={(description) => set("description", description)}
            />
            <Label htmlFor="project-settings-context">{t("projectSettings.context")}</Label>
            <Textarea
              id="project-settings-context"
              value={form.context}
              disabled={!isOwner}
              onChange={(event) => set("context", event.target.value)}
            />
            <p className="text-xs text-muted-foreground">{t("projectSettings.contextHelp")}</p>
            {showFolder ? (
              <>
                <LocalFolderField
                  required
                  id="project-settings-folder"
                  value={localPath ?? ""}
                  problem={localPath ? null : "projects.localPathRequired"}
                  onChange={setFolderDraft}
                />
                <ProjectFullAccessSwitch projectId={project.id} scope={scope} />
              </>
            ) : null}
            {toggle("gitEnabled", "projectSettings.gitEnabled", "projectSettings.gitHelp")}
            {form.gitEnabled ? (
              <>
                {toggle("releaseEnabled", "projectSettings.release", "projectSettings.releaseHint")}
                {form.releaseEnabled
                  ? toggle("changelogEnabled", "projectSettings.changelog", "projectSettings.changelogHint")
                  : null}
                {toggle("conventionsEnabled", "projectSettings.conventions", "projectSettings.conventionsHint")}
                <Label htmlFor="project-settings-branch">{t("projectSettings.primaryBranch")}</Label>
                <Input
                  id="project-settings-branch"
                  value={form.primaryBranch}
                  placeholder="main"
                  maxLength={200}
                  aria-invalid={branchError !== null}
                  onChange={(event) => set("primaryBranch", event.target.value)}
                />
                {branchError ? (
                  <p className="text-xs text-destructive" role="alert">
                    {t(branchError)}
                  </p>
                ) : (
                  <p className="text-xs text-muted-foreground">{t("projectSettings.branchHint")}</p>
                )}
                <ProjectGitIdentityFields
                  value={gitIdentity.identity}
                  fallback={gitIdentity.fallback}
                  problem={gitIdentity.problem}
                  onChange={gitIdentity.setIdentity}
                />
              </>
            ) : null}
            {currentAccount ? (
              <ApprovalPolicyEditor
                accountId={currentAccount.id}
                projectId={project.id}
                people={people}
                canEdit={isOwner}
                onDraftChange={setPolicyDraft}
              />
            ) : null}
          </DialogBody>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={saving} onClick={() => onOpenChange(false)}>
              {t("common.cancel")}
            </Button>
            <Button type="submit" disabled={!canSave}>
              {t("common.save")}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
