// The names a task proposal card shows (its project, tasks, people and
// agents), read as the user may read them: what the user cannot read stays
// unnamed and the card says so.
import { useEffect, useState } from "react";
import { backendClient } from "@/platform/backend";
import { proposalNameIds, type ProposalNames } from "./proposalView";
import type { TaskProposal } from "./proposals";

type Named = { id: string; name: string | null };

const EMPTY: ProposalNames = { projects: new Map(), tasks: new Map(), people: new Map(), agents: new Map() };

async function namesOf(table: "projects" | "tasks" | "agents", ids: string[]): Promise<Map<string, string>> {
  if (!ids.length) return new Map();
  const { data, error } = await backendClient.from(table).select("id, name").in("id", ids);
  if (error) throw new Error(error.message);
  return new Map(((data ?? []) as Named[]).filter((row) => row.name).map((row) => [row.id, row.name!]));
}

/** People's names by id (full name, else e-mail); people the user cannot read are left out. */
export async function peopleOf(ids: string[]): Promise<Map<string, string>> {
  if (!ids.length) return new Map();
  const { data, error } = await backendClient.from("profiles").select("id, full_name, email").in("id", ids);
  if (error) throw new Error(error.message);
  const rows = (data ?? []) as { id: string; full_name: string | null; email: string | null }[];
  return new Map(rows.map((row) => [row.id, row.full_name?.trim() || row.email || ""] as const).filter(([, n]) => n));
}

export async function loadProposalNames(proposal: TaskProposal): Promise<ProposalNames> {
  const ids = proposalNameIds(proposal);
  const [projects, tasks, people, agents] = await Promise.all([
    namesOf("projects", ids.projects),
    namesOf("tasks", ids.tasks),
    peopleOf(ids.people),
    namesOf("agents", ids.agents),
  ]);
  return { projects, tasks, people, agents };
}

/** The proposal's names, or null while they load; a failed read names nothing. */
export function useProposalNames(proposal: TaskProposal): ProposalNames | null {
  const [names, setNames] = useState<ProposalNames | null>(null);
  const key = JSON.stringify(proposalNameIds(proposal));
  useEffect(() => {
    let live = true;
    loadProposalNames(proposal)
      .then((loaded) => live && setNames(loaded))
      .catch(() => live && setNames(EMPTY));
    return () => {
      live = false;
    };
    // The ids are the proposal's whole say in what is read.
  }, [key]);
  return names;
}
