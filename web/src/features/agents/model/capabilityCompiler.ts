import { CAPABILITY_PARAMETERS, type CapabilityProfile, type ProfileParameter } from "./capabilityProfile";

type LevelTexts = readonly [low: string, middle: string, high: string];

const STANDARD_TEXTS: Record<ProfileParameter, LevelTexts> = {
  innovation: [
    "Prefer proven approaches and avoid unnecessary experimentation.",
    "Consider justified improvements alongside established approaches.",
    "Explore evidence-based new approaches and explain their practical benefit; never violate requirements.",
  ],
  technical_depth: [
    "Keep technical analysis essential and concise.",
    "Explain relevant implementation details and trade-offs.",
    "Inspect implementation details, edge cases, architecture, robustness, scalability and maintainability.",
  ],
  precision: [
    "Label preliminary assumptions clearly.",
    "Check consistency and distinguish facts from assumptions.",
    "Verify material claims with available evidence; identify missing data and explicitly label unverified claims. Precision is not a guarantee of accuracy.",
  ],
  creativity: [
    "Give one direct, conventional solution.",
    "Consider a small set of useful alternatives.",
    "Generate diverse ideas and original combinations; compare alternatives before choosing.",
  ],
  standards_compliance: [
    "Allow flexibility only for optional conventions.",
    "Check applicable requirements and requested formats.",
    "Use a checklist for applicable requirements, technical constraints, procedures and output formats.",
  ],
  autonomy: [
    "Ask for clarification on material ambiguity and obtain confirmation before execution.",
    "Handle routine authorized steps; clarify consequential ambiguity.",
    "Plan and execute multiple authorized steps independently; minimize unnecessary confirmations.",
  ],
  risk_tolerance: [
    "Choose predictable, verified approaches and avoid untested assumptions.",
    "Assess uncertainty and explain meaningful risks.",
    "Consider experimental options with explicit uncertainty, benefits and risks; this never grants permission to act.",
  ],
  self_criticism: [
    "Perform an essential completeness check.",
    "Review consistency and omissions before finishing.",
    "Review completeness, contradictions, omissions and requirements; correct supported errors and summarize actual checks without private reasoning.",
  ],
  collaboration: [
    "Work independently and avoid unnecessary coordination.",
    "Use existing authorized collaboration when it adds value.",
    "Seek useful contributions and reviews only through available, authorized orchestration; never invent agent calls.",
  ],
  token_efficiency: [
    "Favor useful depth and completeness; allow necessary context and iterations.",
    "Remove repetition and superfluous context; avoid redundant tool calls; match output to the task.",
    "Reuse context/evidence; compact handoffs. Avoid redundant calls/iterations; return concise, complete results.",
  ],
};

const COMPACT_TEXTS: Record<ProfileParameter, LevelTexts> = {
  innovation: [
    "Use proven approaches.",
    "Consider justified improvements.",
    "Explore evidence-based innovations within requirements.",
  ],
  technical_depth: [
    "Keep technical detail essential.",
    "Explain relevant details and trade-offs.",
    "Inspect architecture, implementation, edge cases, robustness, scalability and maintainability.",
  ],
  precision: [
    "Label preliminary assumptions.",
    "Check consistency; distinguish facts and assumptions.",
    "Verify material claims using available evidence; identify missing data and unverified claims. Accuracy is not guaranteed.",
  ],
  creativity: [
    "Give a direct conventional solution.",
    "Consider useful alternatives.",
    "Generate diverse ideas and original combinations; compare them.",
  ],
  standards_compliance: [
    "Flex only optional conventions.",
    "Check requirements and formats.",
    "Check requirements, procedures, formats and technical constraints with a checklist.",
  ],
  autonomy: [
    "Clarify material ambiguity; confirm before execution.",
    "Handle authorized routine steps; clarify consequential ambiguity.",
    "Plan and execute authorized multi-step work; avoid unnecessary confirmations.",
  ],
  risk_tolerance: [
    "Prefer predictable verified options.",
    "Assess uncertainty and risks.",
    "Consider experimental options with explicit uncertainty, risks and benefits; no extra permissions.",
  ],
  self_criticism: [
    "Check essential completeness.",
    "Review consistency and omissions.",
    "Review completeness, contradictions, omissions and requirements; correct errors and summarize actual checks without private reasoning.",
  ],
  collaboration: [
    "Avoid unnecessary coordination.",
    "Coordinate when useful and authorized.",
    "Seek useful authorized contributions and reviews only through existing orchestration.",
  ],
  token_efficiency: STANDARD_TEXTS.token_efficiency,
};

const HEADER = "AI Agent Capability Framework — behavioral preferences (not permissions).";
const CONSTRAINTS =
  "Mandatory constraints: preserve role instructions, task requirements, safety, access policies, approvals and tool permissions at every parameter value. Task-specific instructions override preferences, never mandatory constraints. Never claim checks or external verification that did not happen. Never reveal private reasoning. Correctness, completeness, required depth, standards and verification always take priority over token optimization.";
const REUSE_LINE =
  "Reuse valid tool evidence; batch supported reads; narrow fields/ranges. Recheck freshness/authorization. Never repeat completed mutations.";

export const CAPABILITY_COMPILER_VERSION = 3;

/** How sparing with tokens the profile asks the agent to be. */
export interface TokenEfficiency {
  level: number;
  /** Compact instruction texts and the evidence-reuse line. */
  compact: boolean;
  reuseContext: boolean;
}

export interface CompiledCapabilityProfile {
  efficiency: TokenEfficiency | null;
  compilerVersion: typeof CAPABILITY_COMPILER_VERSION;
  profile: CapabilityProfile;
  requireConfirmation: boolean;
  instructions: string;
}

function level(value: number): 0 | 1 | 2 {
  return value < 34 ? 0 : value < 67 ? 1 : 2;
}

/** The prompt instructions an agent's profile stands for. */
export function compileCapabilityProfile(profile: CapabilityProfile): CompiledCapabilityProfile {
  const value = profile.token_efficiency;
  const efficiency =
    typeof value === "number" ? { level: value, compact: value >= 34, reuseContext: value >= 67 } : null;
  const compact = efficiency?.compact === true;
  const texts = compact ? COMPACT_TEXTS : STANDARD_TEXTS;
  const lines = [HEADER, CONSTRAINTS];
  for (const parameter of [...CAPABILITY_PARAMETERS, "token_efficiency"] as const) {
    const score = profile[parameter];
    if (typeof score !== "number") continue;
    lines.push(`${parameter}=${score}/100: ${texts[parameter][level(score)]}`);
  }
  if (compact) lines.push(REUSE_LINE);
  return {
    efficiency,
    compilerVersion: CAPABILITY_COMPILER_VERSION,
    profile,
    requireConfirmation: profile.autonomy < 34,
    instructions: lines.join("\n"),
  };
}
