import { parseMentions } from "@/features/tasks";

/** What the ranking reads of an agent. */
export interface RankedAgent {
  id: string;
  name: string;
  provider?: string | null;
  model?: string | null;
  skills?: readonly { id: string; name?: string | null; slug?: string | null; description?: string | null }[];
}

const italianOrder = new Intl.Collator("it");

/** Words longer than two letters, split at anything but letters and digits, in Italian lower case. */
export function taskWords(text: string): Set<string> {
  return new Set(
    text
      .toLocaleLowerCase("it")
      .split(/[^\p{L}\p{N}]+/u)
      .filter((word) => word.length > 2),
  );
}

function skillMentionsWord(skill: NonNullable<RankedAgent["skills"]>[number], words: Set<string>): boolean {
  const haystack = [skill.name, skill.slug, skill.description].filter(Boolean).join(" ").toLocaleLowerCase("it");
  for (const word of words) if (haystack.includes(word)) return true;
  return false;
}

export function agentScore(agent: RankedAgent, skillIds: ReadonlySet<string>, words: Set<string>): number {
  let score = 0;
  for (const skill of agent.skills ?? []) {
    if (skillIds.has(skill.id)) score += 5;
    if (skillMentionsWord(skill, words)) score += 2;
  }
  if (agent.provider && agent.model) score += 1;
  return score;
}

/** The agents best suited to a task first; a single agent stays as it is. */
export function rankAgentsForTask<T extends RankedAgent>(
  agents: readonly T[],
  task: { name: string; description?: string | null; skillIds?: readonly string[] },
): T[] {
  if (agents.length <= 1) return [...agents];
  const skillIds = new Set(task.skillIds ?? []);
  const words = taskWords(`${task.name} ${task.description ?? ""}`);
  return agents
    .map((agent) => ({ agent, score: agentScore(agent, skillIds, words) }))
    .sort((a, b) => b.score - a.score || italianOrder.compare(a.agent.name, b.agent.name))
    .map(({ agent }) => agent);
}

/** The agents a text mentions, in the agents' order. */
export function mentionedAgents<T extends { id: string }>(agents: readonly T[], text: string): T[] {
  const mentioned = new Set(parseMentions(text).map((mention) => mention.userId));
  if (mentioned.size === 0) return [];
  return agents.filter((agent) => mentioned.has(agent.id.toLowerCase()));
}
