// The first plan's setup: four steps (the analysis and the planner, the
// calendar and the mode, the project's technical choices, the review), what
// each step needs before the next one, and how the planning agent's
// technical advice is checked and merged into the choices.
import { z } from "zod";

export const SETUP_STEPS = ["analysis", "plan", "technology", "review"] as const;
export type SetupStep = (typeof SETUP_STEPS)[number];
export type PlanMode = "sprints" | "milestones";

export interface TechnicalChoice {
  field: string;
  value: string;
  origin: "analysis" | "user" | "ai";
  evidence: string;
  originalValue: string;
  overrideReason: string;
}

export interface SetupForm {
  startDate: string;
  deadline: string | null;
  mode: PlanMode;
  sprintDays: number;
  /** null: the plan adds no technical choices and uses the analysis alone. */
  choices: TechnicalChoice[] | null;
  confirmed: boolean;
}

export const SPRINT_DAYS = { min: 1, max: 60 } as const;
const LIMITS = { field: 200, value: 500, overrideReason: 1000 } as const;

export function defaultSetupForm(today: string): SetupForm {
  return { startDate: today, deadline: null, mode: "milestones", sprintDays: 14, choices: [], confirmed: false };
}

/** A real calendar day written as YYYY-MM-DD. */
export function isCalendarDate(text: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

export function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** The text keys of what keeps the calendar step from going on, in field order. */
export function calendarProblems(form: SetupForm): string[] {
  const problems: string[] = [];
  if (!isCalendarDate(form.startDate)) problems.push("invalidStartDate");
  if (form.deadline !== null) {
    if (!isCalendarDate(form.deadline)) problems.push("invalidDeadline");
    else if (isCalendarDate(form.startDate) && form.deadline < form.startDate) problems.push("deadlineBeforeStart");
  }
  if (
    form.mode === "sprints" &&
    (!Number.isInteger(form.sprintDays) || form.sprintDays < SPRINT_DAYS.min || form.sprintDays > SPRINT_DAYS.max)
  ) {
    problems.push("sprintDays");
  }
  return problems;
}

const differs = (choice: TechnicalChoice) =>
  choice.origin === "analysis" && choice.value.trim() !== choice.originalValue.trim();

/** An override reason is asked for when a choice found in the analysis is given another value. */
export const needsOverrideReason = differs;

/** The text keys of what keeps the technical choices from being confirmed; none when they are excluded. */
export function choiceProblems(choices: TechnicalChoice[] | null): string[] {
  if (choices === null) return [];
  const problems = new Set<string>();
  const fields = choices.map((choice) => choice.field.trim().toLowerCase());
  if (new Set(fields).size !== fields.length) problems.add("choiceDuplicate");
  for (const choice of choices) {
    if (!choice.field.trim() || choice.field.length > LIMITS.field) problems.add("choiceField");
    if (!choice.value.trim() || choice.value.length > LIMITS.value) problems.add("choiceValue");
    if (choice.overrideReason.length > LIMITS.overrideReason) problems.add("overrideReasonLong");
    if (differs(choice) && !choice.overrideReason.trim()) problems.add("overrideReasonMissing");
  }
  return [...problems];
}

/** What the current step needs before "Continua" moves on. */
export function stepProblems(step: SetupStep, form: SetupForm): string[] {
  if (step === "plan") return calendarProblems(form);
  if (step === "technology") return choiceProblems(form.choices);
  return [];
}

export const nextStep = (step: SetupStep): SetupStep =>
  SETUP_STEPS[Math.min(SETUP_STEPS.indexOf(step) + 1, SETUP_STEPS.length - 1)];
export const previousStep = (step: SetupStep): SetupStep => SETUP_STEPS[Math.max(SETUP_STEPS.indexOf(step) - 1, 0)];

/** The plan's technical setup as the generation confirms it; null when the plan uses the analysis alone. */
export function confirmedSetup(choices: TechnicalChoice[] | null) {
  return choices === null ? null : { decisions: choices.map((choice) => ({ ...choice })), confirmed: true };
}

// The planning agent's technical advice --------------------------------------------

const bounded = (max: number) => z.string().trim().min(1).max(max);

export const technicalAdviceSchema = z.strictObject({
  summary: bounded(3000),
  constraints: z.array(z.strictObject({ field: bounded(200), value: bounded(500), evidence: bounded(2000) })),
  suggestions: z.array(
    z.strictObject({
      field: bounded(200),
      value: bounded(500),
      reason: bounded(1500),
      alternatives: z.string().max(1500),
    }),
  ),
  questions: z.array(bounded(1000)).max(20),
});
export type TechnicalAdvice = z.infer<typeof technicalAdviceSchema>;

/**
 * The advice when it can be trusted: the answer's form, field names unique
 * ignoring case within each list, and every constraint's evidence found word
 * for word in the analysis; otherwise the text key of what is wrong.
 */
export function checkedAdvice(
  answer: unknown,
  analysisText: string,
): { advice: TechnicalAdvice } | { problem: "adviceInvalid" | "adviceUnverified" } {
  const parsed = technicalAdviceSchema.safeParse(answer);
  if (!parsed.success) return { problem: "adviceInvalid" };
  const advice = parsed.data;
  const unique = (fields: string[]) => new Set(fields.map((field) => field.toLowerCase())).size === fields.length;
  if (!unique(advice.constraints.map((item) => item.field)) || !unique(advice.suggestions.map((item) => item.field))) {
    return { problem: "adviceInvalid" };
  }
  const quoted = advice.constraints.every((item) => analysisText.includes(item.evidence));
  return quoted ? { advice } : { problem: "adviceUnverified" };
}

/** The choices with each constraint of the advice filled in (same field, ignoring case) or added. */
export function mergeConstraints(choices: TechnicalChoice[], advice: TechnicalAdvice): TechnicalChoice[] {
  const merged = choices.map((choice) => ({ ...choice }));
  for (const constraint of advice.constraints) {
    const found: TechnicalChoice = {
      field: constraint.field,
      value: constraint.value,
      origin: "analysis",
      evidence: constraint.evidence,
      originalValue: constraint.value,
      overrideReason: "",
    };
    const at = merged.findIndex((choice) => choice.field.trim().toLowerCase() === constraint.field.toLowerCase());
    if (at === -1) merged.push(found);
    else merged[at] = { ...found, field: merged[at].field };
  }
  return merged;
}

/**
 * The choices with those the architecture grill settled added where no choice
 * has their field yet (ignoring case); the same array when nothing is added,
 * and null kept when the plan adds no choices.
 */
export function withSettledChoices(
  choices: TechnicalChoice[] | null,
  settled: readonly TechnicalChoice[],
): TechnicalChoice[] | null {
  if (choices === null) return null;
  const fields = new Set(choices.map((choice) => choice.field.trim().toLowerCase()));
  const missing = settled.filter((choice) => !fields.has(choice.field.trim().toLowerCase()));
  return missing.length ? [...choices, ...missing.map((choice) => ({ ...choice }))] : choices;
}

/** A suggestion of the advice taken as a choice of the project. */
export function applySuggestion(
  choices: TechnicalChoice[],
  suggestion: TechnicalAdvice["suggestions"][number],
): TechnicalChoice[] {
  const taken: TechnicalChoice = {
    field: suggestion.field,
    value: suggestion.value,
    origin: "ai",
    evidence: "",
    originalValue: "",
    overrideReason: "",
  };
  const at = choices.findIndex((choice) => choice.field.trim().toLowerCase() === suggestion.field.toLowerCase());
  return at === -1 ? [...choices, taken] : choices.map((choice, index) => (index === at ? taken : choice));
}

// Resuming a generation from its draft ------------------------------------------------

const keptChoiceSchema = z.object({
  field: z.string(),
  value: z.string(),
  origin: z.enum(["analysis", "user", "ai"]),
  evidence: z.string(),
  originalValue: z.string(),
  overrideReason: z.string(),
});

const keptGenerationSchema = z.object({
  plannerId: z.string().min(1),
  startDate: z.string(),
  mode: z.enum(["sprints", "milestones"]),
  sprintDays: z.number().int().nullable(),
  deadline: z.string().nullable(),
  technicalSetup: z.object({ decisions: z.array(keptChoiceSchema) }).nullable(),
});

export interface KeptGeneration {
  plannerId: string;
  startDate: string;
  mode: PlanMode;
  sprintDays: number;
  deadline: string | null;
  choices: TechnicalChoice[] | null;
}

/** The setup a generation kept with its checkpoints, to go on with; null when the draft holds none. */
export function keptGeneration(input: unknown): KeptGeneration | null {
  const parsed = keptGenerationSchema.safeParse(input);
  if (!parsed.success) return null;
  const { technicalSetup, sprintDays, ...kept } = parsed.data;
  return { ...kept, sprintDays: sprintDays ?? 14, choices: technicalSetup?.decisions ?? null };
}
