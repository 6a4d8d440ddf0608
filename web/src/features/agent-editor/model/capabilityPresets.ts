import { CAPABILITY_PARAMETERS, type CapabilityParameter, type CapabilityProfile } from "@/features/agents";

export interface CapabilityPreset {
  name: string;
  profile: CapabilityProfile;
}

// Scores in parameter order, then token_efficiency.
function preset(name: string, scores: readonly number[]): CapabilityPreset {
  const profile: Record<string, number> = { version: 1 };
  CAPABILITY_PARAMETERS.forEach((parameter, index) => (profile[parameter] = scores[index]));
  profile.token_efficiency = scores[CAPABILITY_PARAMETERS.length];
  return { name, profile: profile as CapabilityProfile };
}

/** Ready-made profiles; their names are shown as they stand in every language. */
export const CAPABILITY_PRESETS: readonly CapabilityPreset[] = [
  preset("Balanced", [50, 60, 70, 50, 75, 60, 30, 60, 50, 50]),
  preset("Creative", [90, 50, 65, 95, 70, 65, 60, 60, 65, 40]),
  preset("Technical Expert", [65, 95, 95, 55, 90, 70, 20, 95, 60, 60]),
  preset("Compliance Officer", [20, 75, 95, 25, 100, 40, 10, 95, 60, 60]),
  preset("Executive Assistant", [45, 35, 85, 50, 85, 90, 25, 70, 90, 85]),
  preset("Research Analyst", [65, 90, 95, 65, 85, 65, 25, 95, 75, 55]),
  preset("Product Strategist", [85, 60, 85, 80, 80, 75, 45, 85, 90, 65]),
  preset("UX Designer", [80, 65, 85, 90, 90, 65, 35, 85, 90, 60]),
  preset("Quality Assurance", [35, 90, 100, 45, 95, 70, 10, 100, 75, 60]),
  preset("Security Reviewer", [40, 100, 100, 50, 100, 55, 5, 100, 70, 55]),
  preset("Technical Writer", [40, 80, 95, 65, 95, 70, 15, 90, 70, 80]),
  preset("Delivery Coordinator", [45, 60, 90, 45, 90, 85, 20, 80, 100, 85]),
];

export const BALANCED_PROFILE: CapabilityProfile = CAPABILITY_PRESETS[0].profile;

/** A preset's values, keeping the fast mode the current profile has set. */
export function applyPreset(current: CapabilityProfile | null, name: string): CapabilityProfile {
  const chosen = CAPABILITY_PRESETS.find((entry) => entry.name === name) ?? CAPABILITY_PRESETS[0];
  const profile = { ...chosen.profile };
  if (current?.fast_mode !== undefined) profile.fast_mode = current.fast_mode;
  return profile;
}

/** The slider groups of the editor, each under its title key. */
export const CAPABILITY_GROUPS: readonly { titleKey: string; parameters: readonly CapabilityParameter[] }[] = [
  { titleKey: "capabilities.intelligence", parameters: ["innovation", "creativity"] },
  { titleKey: "capabilities.technical", parameters: ["technical_depth", "precision"] },
  { titleKey: "capabilities.governance", parameters: ["standards_compliance", "risk_tolerance"] },
  { titleKey: "capabilities.autonomyGroup", parameters: ["autonomy", "collaboration"] },
  { titleKey: "capabilities.quality", parameters: ["self_criticism"] },
];

const LEVELS = ["low", "medium", "high"] as const;

/** 0 below 34, 1 from 34 to 66, 2 from 67. */
export function capabilityLevel(value: number): 0 | 1 | 2 {
  if (value < 34) return 0;
  return value < 67 ? 1 : 2;
}

export function levelLabelKey(parameter: string, value: number): string {
  if (parameter === "fast_mode") return `capabilities.fast_mode.${value === 1 ? "on" : "off"}`;
  return `capabilities.${parameter}.${LEVELS[capabilityLevel(value)]}`;
}

const OPUS_FAST = /^(?:opus|claude-opus-(?:4\.8|4-8|5)(?:$|[.-].*))$/;
const CURSOR_FAST = /^(?:composer-2\.5|claude-opus-4-8|claude-opus-5(?:[.-]\d+)?)(?:$|\[)/;

/** Whether a provider's model has a fast mode the speed setting can ask for. */
export function supportsFastMode(provider: string, model: string): boolean {
  if (provider === "codex") return true;
  if (provider === "claude-code") return OPUS_FAST.test(model);
  if (provider === "cursor") return CURSOR_FAST.test(model);
  return false;
}
