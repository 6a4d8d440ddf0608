// What autopilot may do on the person's behalf: one mode per action kind,
// and the three levels that set every kind at once.
import { z } from "zod";

export const TOBBIN_ACTION_KINDS = [
  "create_task",
  "assign_task",
  "comment_task",
  "delegate",
  "request",
  "mission",
] as const;
export type ActionKind = (typeof TOBBIN_ACTION_KINDS)[number];

export const AUTONOMY_MODES = ["observe", "prepare", "execute"] as const;
export type AutonomyMode = (typeof AUTONOMY_MODES)[number];
export type AutonomyRules = Record<ActionKind, AutonomyMode>;

export const AUTONOMY_LEVELS = ["advise", "prepare", "advance"] as const;
export type AutonomyLevel = (typeof AUTONOMY_LEVELS)[number];

const LEVEL_MODE: Record<AutonomyLevel, AutonomyMode> = { advise: "observe", prepare: "prepare", advance: "execute" };

function everyKind(mode: AutonomyMode): AutonomyRules {
  return Object.fromEntries(TOBBIN_ACTION_KINDS.map((kind) => [kind, mode])) as AutonomyRules;
}

export const AUTONOMY_LEVEL_ACTIONS: Record<AutonomyLevel, AutonomyRules> = {
  advise: everyKind(LEVEL_MODE.advise),
  prepare: everyKind(LEVEL_MODE.prepare),
  advance: everyKind(LEVEL_MODE.advance),
};

export const DEFAULT_AUTONOMY_RULES: AutonomyRules = AUTONOMY_LEVEL_ACTIONS.prepare;

const modeSchema = z.enum(AUTONOMY_MODES);
const rulesSchema = z.object(
  Object.fromEntries(
    TOBBIN_ACTION_KINDS.map((kind) => [kind, modeSchema.catch(DEFAULT_AUTONOMY_RULES[kind])]),
  ) as Record<ActionKind, z.ZodCatch<typeof modeSchema>>,
);

/** A stored rule set as autopilot reads it: a kind missing or unknown keeps its default mode. */
export function parseAutonomyRules(raw: unknown): AutonomyRules {
  const checked = rulesSchema.safeParse(raw ?? {});
  return checked.success ? checked.data : { ...DEFAULT_AUTONOMY_RULES };
}

/** The level whose modes the rules match for every kind, else "custom". */
export function autonomyLevelOf(rules: AutonomyRules): AutonomyLevel | "custom" {
  return (
    AUTONOMY_LEVELS.find((level) => TOBBIN_ACTION_KINDS.every((kind) => rules[kind] === LEVEL_MODE[level])) ?? "custom"
  );
}

export interface PermissionSummary {
  alone: string[];
  askFirst: string[];
  notes: string[];
}

/** The text keys of what autopilot does alone, what it asks first and the notes, for rules in force. */
export function permissionSummary(rules: AutonomyRules): PermissionSummary {
  const labelOf = (kind: ActionKind) => `autonomy.action_${kind}`;
  const alone = [
    "autopilot.analysis",
    ...TOBBIN_ACTION_KINDS.filter((kind) => rules[kind] === "execute").map(labelOf),
    ...(rules.create_task === "prepare" ? ["autopilot.draftPlan"] : []),
    ...(rules.delegate === "execute" ? ["autopilot.testChecklist"] : []),
  ];
  const askFirst = [
    ...TOBBIN_ACTION_KINDS.filter((kind) => rules[kind] === "prepare").map(labelOf),
    "autopilot.finalApproval",
  ];
  const notes = [
    ...(rules.create_task === "observe" || rules.delegate === "observe" ? ["autopilot.observedOnly"] : []),
    ...(rules.create_task === "execute" && rules.delegate === "execute" ? ["autopilot.dependencyHint"] : []),
  ];
  return { alone, askFirst, notes };
}

export interface AutopilotTester {
  id: string;
  name: string;
  suggested: boolean;
  configured: boolean;
}

/** The tester a dialog starts with: the stored one, or without a stored row the first suggested and configured. */
export function initialTesterId(
  row: { tester_agent_id: string | null } | null,
  testers: readonly AutopilotTester[],
): string | null {
  if (row) return row.tester_agent_id;
  return testers.find((tester) => tester.suggested && tester.configured)?.id ?? null;
}

/** The text key that keeps the dialog's choice from being saved, or null. */
export function autopilotSaveProblem(choice: {
  enabled: boolean;
  rules: AutonomyRules;
  assigneeId: string | null;
  testerId: string | null;
  peopleIds: readonly string[];
  testers: readonly AutopilotTester[];
}): string | null {
  if (!choice.enabled) return null;
  if (choice.rules.create_task === "execute" && !(choice.assigneeId && choice.peopleIds.includes(choice.assigneeId)))
    return "autopilot.choosePerson";
  if (autonomyLevelOf(choice.rules) === "advance") {
    const tester = choice.testers.find((entry) => entry.id === choice.testerId);
    if (!tester) return "autopilot.chooseTester";
    if (!tester.configured) return "autopilot.testerNeedsModel";
  }
  return null;
}
