// What the project settings dialog would write, and whether it may.
import { branchOrMain } from "@/features/git";
import { isValidPrimaryBranch } from "./primaryBranch";

export interface ProjectSettingsValues {
  name: string;
  description: string;
  context: string;
  gitEnabled: boolean;
  releaseEnabled: boolean;
  changelogEnabled: boolean;
  conventionsEnabled: boolean;
  primaryBranch: string;
  icon: ProjectIcon;
  /** The stored logo kept, or null once removed or replaced by an icon. */
  logoPath: string | null;
}

export const PROJECT_ICONS = ["folder", "briefcase", "code", "globe", "rocket", "palette"] as const;
export type ProjectIcon = (typeof PROJECT_ICONS)[number];

function projectIconOf(value: unknown): ProjectIcon {
  return PROJECT_ICONS.find((icon) => icon === value) ?? "folder";
}

export interface ProjectSettingsSource {
  name: string;
  description: string | null;
  context?: unknown;
  git_enabled: boolean;
  release_enabled?: unknown;
  changelog_enabled?: unknown;
  git_conventions_enabled: boolean;
  git_primary_branch?: unknown;
  icon?: unknown;
  logo_path?: string | null;
}

export function settingsValuesOf(project: ProjectSettingsSource): ProjectSettingsValues {
  return {
    name: project.name,
    description: project.description ?? "",
    context: typeof project.context === "string" ? project.context : "",
    gitEnabled: project.git_enabled,
    releaseEnabled: project.release_enabled === true,
    changelogEnabled: project.changelog_enabled === true,
    conventionsEnabled: project.git_conventions_enabled,
    primaryBranch: typeof project.git_primary_branch === "string" ? project.git_primary_branch : "",
    icon: projectIconOf(project.icon),
    logoPath: project.logo_path ?? null,
  };
}

/**
 * The backend fields the form changes. Those who do not own the project
 * change only the name and, while git is on, the primary branch. An icon
 * chosen in place of a logo drops the logo.
 */
export function settingsPatch(
  project: ProjectSettingsSource,
  form: ProjectSettingsValues,
  isOwner: boolean,
): Record<string, unknown> {
  const before = settingsValuesOf(project);
  const values = isOwner
    ? form
    : {
        ...before,
        name: form.name,
        primaryBranch: before.gitEnabled ? form.primaryBranch : before.primaryBranch,
      };
  const next: Record<string, unknown> = {
    name: values.name.trim(),
    description: values.description.trim() ? values.description : null,
    context: values.context.trim() ? values.context : null,
    git_enabled: values.gitEnabled,
    release_enabled: values.gitEnabled && values.releaseEnabled,
    changelog_enabled: values.gitEnabled && values.releaseEnabled && values.changelogEnabled,
    git_conventions_enabled: values.conventionsEnabled,
    git_primary_branch: values.gitEnabled ? branchOrMain(values.primaryBranch) : branchOrMain(before.primaryBranch),
    icon: values.icon,
    logo_path: values.logoPath,
  };
  const current: Record<string, unknown> = {
    name: project.name,
    description: project.description ?? null,
    context: typeof project.context === "string" && project.context.trim() ? project.context : null,
    git_enabled: project.git_enabled,
    release_enabled: project.release_enabled === true,
    changelog_enabled: project.changelog_enabled === true,
    git_conventions_enabled: project.git_conventions_enabled,
    git_primary_branch: branchOrMain(before.primaryBranch),
    icon: before.icon,
    logo_path: before.logoPath,
  };
  const patch = Object.fromEntries(Object.entries(next).filter(([field, value]) => current[field] !== value));
  return "icon" in patch ? { ...patch, logo_path: null } : patch;
}

export const PROJECT_DESCRIPTION_MAX = 2000;

/** The error key of the form's primary branch, or null while it may be saved. */
export function primaryBranchError(form: ProjectSettingsValues): string | null {
  return form.gitEnabled && !isValidPrimaryBranch(form.primaryBranch) ? "projectSettings.branchInvalid" : null;
}
