import type { AccountMember } from "../api/accountMembers";

const italianLower = (text: string) => text.toLocaleLowerCase("it");

/** Whether a text contains the trimmed query, ignoring case the Italian way; an empty query matches. */
export function matchesQuery(text: string, query: string): boolean {
  const needle = italianLower(query.trim());
  return needle === "" || italianLower(text).includes(needle);
}

export function matchingMembers(members: AccountMember[], query: string): AccountMember[] {
  return members.filter((member) =>
    matchesQuery([member.profile.full_name ?? "", member.profile.email].join(" "), query),
  );
}

/** The kind filters of the team page, in their order. */
export const TEAM_KINDS = ["all", "humans", "agents", "live"] as const;
export type TeamKind = (typeof TEAM_KINDS)[number];

const EMPTY_TEXT: Record<TeamKind, string> = {
  all: "users.emptyTeam",
  humans: "users.emptyMembers",
  agents: "users.emptyAgents",
  live: "users.emptyLiveMembers",
};

/** What the team grid shows for one kind filter: the persona first, then the agents, then the people. */
export interface TeamGrid {
  counts: Record<TeamKind, number>;
  showPersona: boolean;
  showAgents: boolean;
  people: AccountMember[];
  /** The text in place of an empty grid, else null. */
  emptyKey: string | null;
}

export function teamGrid(parts: {
  kind: TeamKind;
  /** The people matching the query. */
  people: AccountMember[];
  online: ReadonlySet<string>;
  /** How many of the account's agents match the query. */
  agentCount: number;
  personaMatches: boolean;
}): TeamGrid {
  const live = parts.people.filter((member) => parts.online.has(member.user_id));
  const persona = parts.personaMatches ? 1 : 0;
  const counts = {
    all: parts.people.length + parts.agentCount + persona,
    humans: parts.people.length,
    // the persona is an agent and the agents filter lists it: it counts there too
    agents: parts.agentCount + persona,
    live: live.length,
  };
  const withAgents = parts.kind === "all" || parts.kind === "agents";
  const people = parts.kind === "live" ? live : parts.kind === "agents" ? [] : parts.people;
  const shown = people.length + (withAgents ? parts.agentCount + persona : 0);
  return {
    counts,
    showPersona: withAgents && parts.personaMatches,
    showAgents: withAgents,
    people,
    emptyKey: shown === 0 ? EMPTY_TEXT[parts.kind] : null,
  };
}
