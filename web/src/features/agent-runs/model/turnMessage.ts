import { translate } from "@/platform/i18n/translator";
import { wrapUntrustedSource } from "./untrustedSource";

/** A skill as the host gets it: a local skill's body stays on this computer. */
export type SkillBody = { slug: string; body: string; local: boolean };

/** From this token efficiency on an agent gets the request first and each skill body once. */
export const TOKEN_EFFICIENCY_THRESHOLD = 34;

export function isTokenEfficient(tokenEfficiency: number | null | undefined): boolean {
  return typeof tokenEfficiency === "number" && tokenEfficiency >= TOKEN_EFFICIENCY_THRESHOLD;
}

function skillBodiesBlock(skillBodies: readonly SkillBody[], efficient: boolean): string {
  const shown = skillBodies.filter((skill) => !skill.local && skill.body.trim());
  const seen = new Set<string>();
  const items: string[] = [];
  for (const skill of shown) {
    const key = `${skill.slug}\u0000${skill.body.trim()}`;
    if (efficient && seen.has(key)) continue;
    seen.add(key);
    items.push(wrapUntrustedSource("skill-body", `### ${skill.slug}\n${skill.body.trim()}`));
  }
  return items.length ? [translate("agentPrompt.skillBodies"), ...items].join("\n\n") : "";
}

export type TurnMessageInput = {
  tokenEfficiency?: number | null;
  userMessage: string;
  taskContext?: string | null;
  skillBodies: readonly SkillBody[];
  remote: boolean;
};

/** The message of a turn and, for token-efficient agents, the request apart from its context. */
export function buildTurnMessage(input: TurnMessageInput): {
  message: string;
  promptContext?: { request: string; content: string };
} {
  const efficient = isTokenEfficient(input.tokenEfficiency);
  const skills = input.remote ? skillBodiesBlock(input.skillBodies, efficient) : "";
  const request = input.userMessage.trim();
  const context = input.taskContext?.trim() ?? "";
  if (!efficient) return { message: [skills, request, context].filter(Boolean).join("\n\n") };
  const content = [skills, context].filter(Boolean).join("\n\n");
  return {
    message: [request, content].filter(Boolean).join("\n\n"),
    promptContext: { request: input.userMessage, content },
  };
}
