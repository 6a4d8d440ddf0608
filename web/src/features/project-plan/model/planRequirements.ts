// The analysis requirements a plan answers to, each with how far the plan's
// traceability covers it, and the search and paging the plan page lists
// them with.

export type RequirementCoverage = "complete" | "partial" | "absent";

export interface PlanRequirement {
  id: string;
  text: string;
  criteria: Array<{ id: string; text: string }>;
  coverage: RequirementCoverage;
}

interface StoredLink {
  requirement_id?: unknown;
  acceptance_criteria_id?: unknown;
  relationship_type?: unknown;
  coverage?: unknown;
}

const record = (value: unknown): Record<string, unknown> =>
  value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const text = (value: unknown): string => (typeof value === "string" ? value : "");

/** A criterion counts as covered only by a complete link that implements or validates it. */
const covers = (link: StoredLink, requirementId: string, criterionId: string) =>
  link.requirement_id === requirementId &&
  link.acceptance_criteria_id === criterionId &&
  link.coverage === "complete" &&
  (link.relationship_type === "implements" || link.relationship_type === "validates");

function coverageOf(requirementId: string, criteria: Array<{ id: string }>, links: StoredLink[]): RequirementCoverage {
  const own = links.filter((link) => link.requirement_id === requirementId);
  if (!own.length) return "absent";
  const complete = criteria.length
    ? criteria.every((criterion) => links.some((link) => covers(link, requirementId, criterion.id)))
    : own.some((link) => link.coverage === "complete");
  return complete ? "complete" : "partial";
}

/** The requirements of the analysis a stored plan embeds, with their coverage by its links. */
export function planRequirements(stored: unknown): PlanRequirement[] {
  const plan = record(stored);
  const links = list(plan.traceability).map((link) => record(link) as StoredLink);
  return list(record(plan.analysis).requirements).flatMap((entry) => {
    const requirement = record(entry);
    const id = text(requirement.id);
    if (!id) return [];
    const criteria = list(requirement.acceptanceCriteria)
      .map((criterion) => ({ id: text(record(criterion).id), text: text(record(criterion).text) }))
      .filter((criterion) => criterion.id);
    return [{ id, text: text(requirement.text), criteria, coverage: coverageOf(id, criteria, links) }];
  });
}

/** The analysis revision a stored plan was made from, when it names one. */
export function planAnalysisRevision(stored: unknown): number | null {
  const revision = record(record(stored).analysis).revision;
  return typeof revision === "number" ? revision : null;
}

/** The requirements whose id, text or a criterion holds the query, ignoring case. */
export function searchRequirements(requirements: PlanRequirement[], query: string): PlanRequirement[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return requirements;
  return requirements.filter((requirement) =>
    [requirement.id, requirement.text, ...requirement.criteria.map((criterion) => criterion.text)].some((field) =>
      field.toLowerCase().includes(needle),
    ),
  );
}

export const REQUIREMENTS_PAGE_SIZE = 10;

/** One page of a list (1-based, clamped to the pages there are) and how many pages there are (at least one). */
export function requirementsPage<T>(items: T[], page: number): { items: T[]; page: number; pages: number } {
  const pages = Math.max(1, Math.ceil(items.length / REQUIREMENTS_PAGE_SIZE));
  const current = Math.min(Math.max(1, Math.floor(page)), pages);
  const start = (current - 1) * REQUIREMENTS_PAGE_SIZE;
  return { items: items.slice(start, start + REQUIREMENTS_PAGE_SIZE), page: current, pages };
}
