import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { Briefcase, Code, Folder, Globe, Palette, Rocket } from "lucide-react";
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
import { LocalFolderField } from "@/features/new-project";
import { useProjectLocalPath, type ProjectEntry } from "@/features/projects-store";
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
import {
  PROJECT_ICONS,
  primaryBranchError,
  settingsPatch,
  settingsValuesOf,
  type ProjectIcon,
  type ProjectSettingsValues,
} from "../model/settingsForm";
import type { GitIdentity } from "../settings";
import { ProjectGitIdentityFields } from "./ProjectGitIdentityFields";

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

const ICONS: Record<ProjectIcon, { label: string; glyph: ReactNode }> = {
  folder: { label: "projectSettings.iconFolder", glyph: <Folder className="size-4" /> },
  briefcase: { label: "projectSettings.iconBriefcase", glyph: <Briefcase className="size-4" /> },
  code: { label: "projectSettings.iconCode", glyph: <Code className="size-4" /> },
  globe: { label: "projectSettings.iconGlobe", glyph: <Globe className="size-4" /> },
  rocket: { label: "projectSettings.iconRocket", glyph: <Rocket className="size-4" /> },
  palette: { label: "projectSettings.iconPalette", glyph: <Palette className="size-4" /> },
};

/**
 * "Config": what all members share (name, appearance, description, agent
 * context, git switches, primary branch) and what stays on this computer
 * (the folder, full access, the personal git identity).
 */
export function ProjectSettingsDialog({
  project,
  isOwner,
  open,
  onOpenChange,
  onSave,
}: {
  project: ProjectEntry;
  isOwner: boolean;
  open: boolean;
  onOpenChange(open: boolean): void;
  onSave(patch: Record<string, unknown>): Promise<unknown>;
}) {
  const t = useTranslate();
  const { user } = useAuth();
  const scope = user?.id ?? null;
  const showFolder = isDesktopApp();
  const { localPath, setLocalPath } = useProjectLocalPath(project.id);
  const [form, setForm] = useState<ProjectSettingsValues>(() => settingsValuesOf(project));
  const [saving, setSaving] = useState(false);
  const gitIdentity = useGitIdentityForm(project.id, open);
  useEffect(() => {
    if (open && !saving) setForm(settingsValuesOf(project));
    // Only opening resets the form; the project changing under it while open does not.
  }, [open]);
  const set = <K extends keyof ProjectSettingsValues>(field: K, value: ProjectSettingsValues[K]) =>
    setForm((current) => ({ ...current, [field]: value }));
  const branchError = primaryBranchError(form);
  const patch = settingsPatch(project, form, isOwner);
  const changed = Object.keys(patch).length > 0 || gitIdentity.changed;
  const canSave = !saving && form.name.trim() !== "" && branchError === null && gitIdentity.problem === null && changed;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSave) return;
    setSaving(true);
    try {
      // A folder that is not yet a repository is made one, once the person agrees, before git is switched on.
      if (showFolder && patch.git_enabled === true) await initializeProjectFolderGit(localPath);
      if (gitIdentity.changed) await gitIdentity.save();
      if (Object.keys(patch).length > 0) await onSave(patch);
      toast.success(t("projectSettings.saved"));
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
            <fieldset className="flex flex-col gap-2" disabled={!isOwner}>
              <legend className="text-sm font-medium">{t("projectSettings.appearance")}</legend>
              <div className="flex flex-wrap gap-1">
                {PROJECT_ICONS.map((icon) => (
                  <Button
                    key={icon}
                    type="button"
                    size="icon"
                    variant={form.icon === icon ? "secondary" : "ghost"}
                    aria-label={t(ICONS[icon].label)}
                    aria-pressed={form.icon === icon}
                    onClick={() => set("icon", icon)}
                  >
                    {ICONS[icon].glyph}
                  </Button>
                ))}
              </div>
              <p className="text-xs text-muted-foreground">{t("projectSettings.appearanceHelp")}</p>
            </fieldset>
            <Label htmlFor="project-settings-description">{t("projectSettings.descriptionLabel")}</Label>
            <Textarea
              id="project-settings-description"
              value={form.description}
              maxLength={2000}
              disabled={!isOwner}
              onChange={(event) => set("description", event.target.value)}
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
                  id="project-settings-folder"
                  value={localPath ?? ""}
                  problem={localPath ? null : "projects.localPathRequired"}
                  onChange={(folder) => setLocalPath(folder)}
                />
                <p className="text-xs text-muted-foreground">{t("projectSettings.folderHint")}</p>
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
