// What the new-project dialog shows and keeps across a reload of the page:
// the chosen way of creating the project and the git switch.

export const NEW_PROJECT_DRAFT_KEY = "plinthwick:new-project-draft";

export const WIZARD_MODES = ["pick", "blank", "template", "ai", "csv"] as const;
export type WizardMode = (typeof WIZARD_MODES)[number];

export type AnalysisFields = { projectName: string; description: string; pastedText: string };

export type NewProjectDraft = {
  open: boolean;
  mode: WizardMode;
  gitEnabled: boolean;
  ai?: AnalysisFields;
};

export type WizardState = { mode: WizardMode; gitEnabled: boolean; ai?: AnalysisFields };

export const INITIAL_WIZARD_STATE: WizardState = { mode: "pick", gitEnabled: true };

function isMode(value: unknown): value is WizardMode {
  return typeof value === "string" && (WIZARD_MODES as readonly string[]).includes(value);
}

function analysisFieldsOf(value: unknown): AnalysisFields | undefined {
  if (!value || typeof value !== "object") return undefined;
  const { projectName, description, pastedText } = value as Record<string, unknown>;
  const text = (field: unknown) => (typeof field === "string" ? field : "");
  return { projectName: text(projectName), description: text(description), pastedText: text(pastedText) };
}

/** The stored draft, or null when none is stored or the stored value is not one. */
export function readNewProjectDraft(storage: Storage = window.sessionStorage): NewProjectDraft | null {
  let value: unknown;
  try {
    value = JSON.parse(storage.getItem(NEW_PROJECT_DRAFT_KEY) ?? "null");
  } catch {
    return null;
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const { open, mode, gitEnabled, ai } = value as Record<string, unknown>;
  if (typeof open !== "boolean" || typeof gitEnabled !== "boolean" || !isMode(mode)) return null;
  const fields = analysisFieldsOf(ai);
  return fields ? { open, mode, gitEnabled, ai: fields } : { open, mode, gitEnabled };
}

/** Stores the draft; a closed dialog on the choice is no draft at all. Storage failures are ignored. */
export function saveNewProjectDraft(draft: NewProjectDraft, storage: Storage = window.sessionStorage): void {
  try {
    if (!draft.open && draft.mode === "pick") storage.removeItem(NEW_PROJECT_DRAFT_KEY);
    else storage.setItem(NEW_PROJECT_DRAFT_KEY, JSON.stringify(draft));
  } catch {
    // A full or refused storage only loses the draft.
  }
}

export function clearNewProjectDraft(storage: Storage = window.sessionStorage): void {
  saveNewProjectDraft({ open: false, mode: "pick", gitEnabled: true }, storage);
}

/**
 * The state the dialog opens in: an open draft's choice and git switch; the
 * analysis form exists only in the desktop application, so elsewhere its
 * draft reopens the choice.
 */
export function initialWizardState(draft: NewProjectDraft | null, desktop: boolean): WizardState {
  if (!draft?.open) return INITIAL_WIZARD_STATE;
  if (draft.mode === "ai" && !desktop) return INITIAL_WIZARD_STATE;
  const state = { mode: draft.mode, gitEnabled: draft.gitEnabled };
  return desktop && draft.ai ? { ...state, ai: draft.ai } : state;
}

export type ChoiceCard = { mode: Exclude<WizardMode, "pick">; titleKey: string; descriptionKey: string };

const CHOICE_CARDS: readonly ChoiceCard[] = [
  { mode: "blank", titleKey: "projects.blankTitle", descriptionKey: "projects.blankDescription" },
  { mode: "template", titleKey: "projects.templateTitle", descriptionKey: "projects.templateDescription" },
  { mode: "ai", titleKey: "projects.analysisTitle", descriptionKey: "projects.analysisDescription" },
  { mode: "csv", titleKey: "projects.csvTitle", descriptionKey: "projects.csvDescription" },
];

/** The forms offered, in the order of their cards: the analysis needs the desktop application's folder and agents. */
export function choiceCards(desktop: boolean): readonly ChoiceCard[] {
  return desktop ? CHOICE_CARDS : CHOICE_CARDS.filter((card) => card.mode !== "ai");
}

export function isOfferedMode(mode: WizardMode, desktop: boolean): boolean {
  return choiceCards(desktop).some((card) => card.mode === mode);
}

export const ANALYSIS_DESCRIPTION_MAX = 5000;

const rememberedFiles = new Map<string, File[]>();

/** The files chosen in the analysis form, kept while the application runs: session storage cannot hold them. */
export const analysisFiles = {
  key: "new-project",
  read: (): File[] => rememberedFiles.get(analysisFiles.key) ?? [],
  keep: (files: File[]) => rememberedFiles.set(analysisFiles.key, files),
  clear: () => rememberedFiles.delete(analysisFiles.key),
};

/** The message key of a missing project folder, or null when a folder is given or none is asked. */
export function localFolderProblem(folder: string, desktop: boolean): string | null {
  return desktop && folder.trim() === "" ? "projects.localPathRequired" : null;
}

/** Today in the local time zone as YYYY-MM-DD: the date a template's plan starts from by default. */
export function localDateText(now: Date = new Date()): string {
  const pad = (value: number) => String(value).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

export type TemplateChoice = { id: string };

/** The template to keep selected: the current one while it is still listed, else the first. */
export function keptTemplateId(current: string, templates: readonly TemplateChoice[]): string {
  if (templates.some((template) => template.id === current)) return current;
  return templates[0]?.id ?? "";
}

export const PROJECT_NAME_MAX = 200;
export const PROJECT_DESCRIPTION_MAX = 2000;

export type BlankProjectFields = { name: string; description: string };

/** The form's problems as message keys: a name of 1 to 200 characters, a description of at most 2000. */
export function blankProjectProblems(fields: BlankProjectFields): Partial<Record<keyof BlankProjectFields, string>> {
  const problems: Partial<Record<keyof BlankProjectFields, string>> = {};
  const name = fields.name.trim();
  if (!name || name.length > PROJECT_NAME_MAX) problems.name = "projectReuse.nameRequired";
  if (fields.description.trim().length > PROJECT_DESCRIPTION_MAX) problems.description = "projects.descriptionTooLong";
  return problems;
}
