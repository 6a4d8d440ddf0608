/** What the compact editor holds. Dates are local calendar days (yyyy-mm-dd); empty parent = none. */
export interface CompactForm {
  name: string;
  description: string;
  status: string;
  agentId: string;
  parentId: string;
  startDate: string;
  endDate: string;
}

/** The task as the compact editor compares against it. */
export interface CompactTask {
  name: string;
  description: string | null;
  status: string;
  parent_task_id: string | null;
  agent_ids: readonly string[];
  start_date: string;
  end_date: string;
}

export const COMPACT_DESCRIPTION_MAX = 2000;

export interface CompactChanges {
  fields: Partial<{
    name: string;
    description: string | null;
    parent_task_id: string | null;
    start_date: string;
    end_date: string;
  }>;
  /** The new column, when it changed. */
  status: string | null;
  /** The new agents, when they changed. */
  agentIds: string[] | null;
}

const day = (value: string | null | undefined) => (value ?? "").slice(0, 10);

export function compactFormOf(task: CompactTask): CompactForm {
  return {
    name: task.name,
    description: task.description ?? "",
    status: task.status,
    agentId: task.agent_ids[0] ?? "",
    parentId: task.parent_task_id ?? "",
    startDate: day(task.start_date),
    endDate: day(task.end_date),
  };
}

/** The form's field errors: the name is required and the description has a length limit. */
export function compactFormErrors(form: CompactForm): { name?: string; description?: string } {
  const errors: { name?: string; description?: string } = {};
  if (!form.name.trim()) errors.name = "validation.required";
  if (form.description.length > COMPACT_DESCRIPTION_MAX) errors.description = "validation.descriptionMax";
  return errors;
}

/**
 * The changes the compact editor writes: only what differs from the task,
 * an emptied description as none, and, once a date changed, an end before
 * the start raised to the start. Null when nothing changed.
 */
export function compactChanges(task: CompactTask, form: CompactForm): CompactChanges | null {
  const fields: CompactChanges["fields"] = {};
  const name = form.name.trim();
  if (name && name !== task.name) fields.name = name;
  const description = form.description.trim() || null;
  if (description !== (task.description?.trim() || null)) fields.description = description;
  const parent = form.parentId || null;
  if (parent !== task.parent_task_id) fields.parent_task_id = parent;
  const start = form.startDate || day(task.start_date);
  let end = form.endDate || day(task.end_date);
  if (start !== day(task.start_date) || end !== day(task.end_date)) {
    if (end < start) end = start;
    if (start !== day(task.start_date)) fields.start_date = start;
    if (end !== day(task.end_date)) fields.end_date = end;
  }
  const status = form.status && form.status !== task.status ? form.status : null;
  const agents = form.agentId ? [form.agentId] : [];
  const agentsChanged = agents.length !== task.agent_ids.length || agents.some((id) => !task.agent_ids.includes(id));
  const agentIds = agentsChanged ? agents : null;
  if (Object.keys(fields).length === 0 && status === null && agentIds === null) return null;
  return { fields, status, agentIds };
}

interface ParentCandidate {
  id: string;
  name: string;
  project_id: string;
  parent_task_id: string | null;
  sort_order: number;
  archived_at?: string | null;
}

/** The parents a task may take: its project's other open tasks except its own descendants, by order then name. */
export function parentChoices<T extends ParentCandidate>(tasks: readonly T[], task: ParentCandidate): T[] {
  const below = new Set([task.id]);
  for (let grew = true; grew;) {
    grew = false;
    for (const entry of tasks)
      if (entry.parent_task_id && below.has(entry.parent_task_id) && !below.has(entry.id)) {
        below.add(entry.id);
        grew = true;
      }
  }
  return tasks
    .filter((entry) => entry.project_id === task.project_id && !entry.archived_at && !below.has(entry.id))
    .sort((a, b) => a.sort_order - b.sort_order || a.name.localeCompare(b.name));
}
