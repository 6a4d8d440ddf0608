export const CAPABILITY_PARAMETERS = [
  "innovation",
  "technical_depth",
  "precision",
  "creativity",
  "standards_compliance",
  "autonomy",
  "risk_tolerance",
  "self_criticism",
  "collaboration",
] as const;

export type CapabilityParameter = (typeof CAPABILITY_PARAMETERS)[number];
export type ProfileParameter = CapabilityParameter | "token_efficiency";

/** An agent's behavioural preferences, stored in agents.capability_profile. */
export type CapabilityProfile = { version: 1; fast_mode?: 0 | 1; token_efficiency?: number } & Record<
  CapabilityParameter,
  number
>;

/** The texts the backend refuses the same profiles with; they are the agent host's too. */
export const CAPABILITY_PROFILE_ERRORS = {
  invalid: "Capability profile: unsupported version or invalid object",
  keys: "Capability profile: nine required parameters and optional token_efficiency, fast_mode",
  fastMode: "Capability profile: fast_mode must be 0 or 1",
  range: (parameter: string) => `Capability profile: ${parameter} must be an integer between 0 and 100`,
};

const OPTIONAL_KEYS = ["version", "token_efficiency", "fast_mode"];

function isScore(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 100;
}

/**
 * The profile in its stored form: version, fast_mode when present, then the
 * parameters in their fixed order. Anything else is refused with its text.
 */
export function normalizeCapabilityProfile(value: unknown): CapabilityProfile {
  if (!value || typeof value !== "object" || Array.isArray(value) || (value as { version?: unknown }).version !== 1) {
    throw new Error(CAPABILITY_PROFILE_ERRORS.invalid);
  }
  const input = value as Record<string, unknown>;
  const keys = Object.keys(input);
  const allowed = [...OPTIONAL_KEYS, ...CAPABILITY_PARAMETERS];
  if (!CAPABILITY_PARAMETERS.every((parameter) => parameter in input) || keys.some((key) => !allowed.includes(key))) {
    throw new Error(CAPABILITY_PROFILE_ERRORS.keys);
  }
  const profile: Record<string, number> = { version: 1 };
  if ("fast_mode" in input) {
    if (input.fast_mode !== 0 && input.fast_mode !== 1) throw new Error(CAPABILITY_PROFILE_ERRORS.fastMode);
    profile.fast_mode = input.fast_mode;
  }
  for (const parameter of [...CAPABILITY_PARAMETERS, "token_efficiency"] as const) {
    if (!(parameter in input)) continue;
    if (!isScore(input[parameter])) throw new Error(CAPABILITY_PROFILE_ERRORS.range(parameter));
    profile[parameter] = input[parameter];
  }
  return profile as CapabilityProfile;
}

/** A stored profile, or null when the column is empty. */
export function capabilityProfileOrNull(value: unknown): CapabilityProfile | null {
  return value === null || value === undefined ? null : normalizeCapabilityProfile(value);
}

export type CapabilityCheckStatus = "passed" | "failed" | "aborted" | "running" | "not_requested";

export interface CapabilityCheck {
  status: CapabilityCheckStatus;
  last: { passed: boolean; issues: string[]; checks: string[]; unverified: string[] } | null;
  /** How many reviews ran. */
  checks: number;
}

const CHECK_STATUSES: readonly CapabilityCheckStatus[] = ["passed", "failed", "aborted", "running", "not_requested"];

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
}

/** The capability check a run's payload reports under "capability". */
export function readCapabilityCheck(payload: unknown): CapabilityCheck {
  const capability = (payload as { capability?: Record<string, unknown> } | null)?.capability;
  const status = CHECK_STATUSES.includes(capability?.status as CapabilityCheckStatus)
    ? (capability?.status as CapabilityCheckStatus)
    : "not_requested";
  const reviews = Array.isArray(capability?.reviews) ? (capability.reviews as Record<string, unknown>[]) : [];
  const lastReview = reviews.at(-1);
  return {
    status,
    checks: reviews.length,
    last: lastReview
      ? {
          passed: lastReview.passed === true,
          issues: texts(lastReview.issues),
          checks: texts(lastReview.checks),
          unverified: texts(lastReview.unverified),
        }
      : null,
  };
}
