import type { TaskRecord } from "@/features/tasks";
import { periodKey, updatePeriod, type UpdatePeriod } from "./cardFacts";

/** What the board knows of any task, card or not: enough to draw it as a family's parent. */
export type FamilyTask = Pick<TaskRecord, "id" | "name" | "status" | "parent_task_id">;

/** Nesting indents no deeper than this. */
export const MAX_FAMILY_DEPTH = 2;

/** Where a row sits in its family: its indent, and whether it heads children that can be folded. */
export interface FamilyPlace {
  depth: number;
  childCount: number;
  collapsed: boolean;
}

/** A row of a column: a period heading, a card, a parent that is not a card here, or the drop placeholder. */
export type ColumnRow<T> =
  | { kind: "heading"; key: string; period: UpdatePeriod }
  | ({ kind: "card"; key: string; task: T; index: number } & FamilyPlace)
  | ({ kind: "context"; key: string; task: FamilyTask } & FamilyPlace)
  | { kind: "placeholder"; key: string };

export interface ColumnRowOptions {
  today: string;
  placeholderAt: number | null;
  /** Every task of the board by id, for the parents of cards. */
  catalog: ReadonlyMap<string, FamilyTask>;
  /** Ids of the parents whose children are folded away. */
  collapsed: ReadonlySet<string>;
}

/**
 * The rows a column draws: its cards grouped by the period of their last
 * update, newest first; inside a period, each card below its parents
 * (those not in the period drawn as context rows), children hidden under
 * a collapsed parent; the drop placeholder before the card at the target
 * index, or after the last row.
 */
export function columnRows<T extends FamilyTask & { updated_at?: string }>(
  cards: readonly T[],
  options: ColumnRowOptions,
): ColumnRow<T>[] {
  const groups = new Map<string, { period: UpdatePeriod; rank: number; cards: { task: T; index: number }[] }>();
  cards.forEach((task, index) => {
    const period = updatePeriod(task.updated_at, options.today);
    const key = periodKey(period);
    const group = groups.get(key) ?? { period, rank: periodRank(period), cards: [] };
    group.cards.push({ task, index });
    groups.set(key, group);
  });
  const rows: ColumnRow<T>[] = [];
  const placed = { placeholder: false };
  const ordered = [...groups.entries()].sort((a, b) => a[1].rank - b[1].rank);
  for (const [key, group] of ordered) {
    if (ordered.length > 1 || key !== "today") rows.push({ kind: "heading", key: `h:${key}`, period: group.period });
    rows.push(...familyRows(group.cards, key, options, placed));
  }
  if (options.placeholderAt !== null && !placed.placeholder) rows.push({ kind: "placeholder", key: "placeholder" });
  return rows;
}

interface Member<T> {
  task: T | FamilyTask;
  /** The card's place in the column's full list; none for a context row. */
  index: number | null;
  parent: string | null;
  children: string[];
  /** The smallest card index in the member's subtree: families keep the column's order. */
  firstIndex: number;
}

function familyRows<T extends FamilyTask>(
  cards: readonly { task: T; index: number }[],
  groupKey: string,
  options: ColumnRowOptions,
  placed: { placeholder: boolean },
): ColumnRow<T>[] {
  const members = familyMembers(cards, options.catalog);
  const rows: ColumnRow<T>[] = [];
  const placeholder = () => {
    if (placed.placeholder) return;
    placed.placeholder = true;
    rows.push({ kind: "placeholder", key: "placeholder" });
  };
  const visit = (id: string, depth: number) => {
    const member = members.get(id)!;
    const collapsed = member.children.length > 0 && options.collapsed.has(id);
    const place = { depth: Math.min(depth, MAX_FAMILY_DEPTH), childCount: member.children.length, collapsed };
    if (member.index === null) rows.push({ kind: "context", key: `c:${groupKey}:${id}`, task: member.task, ...place });
    else {
      if (member.index === options.placeholderAt) placeholder();
      rows.push({ kind: "card", key: id, task: member.task as T, index: member.index, ...place });
    }
    if (!collapsed) {
      for (const child of member.children) visit(child, depth + 1);
    } else if (options.placeholderAt !== null && hidesIndex(members, id, options.placeholderAt)) placeholder();
  };
  for (const root of sortedByFirstIndex(
    members,
    [...members.keys()].filter((id) => !members.get(id)!.parent),
  ))
    visit(root, 0);
  return rows;
}

/** The cards and every ancestor of theirs, linked parent to children; a cycle is cut where it closes. */
function familyMembers<T extends FamilyTask>(
  cards: readonly { task: T; index: number }[],
  catalog: ReadonlyMap<string, FamilyTask>,
): Map<string, Member<T>> {
  const members = new Map<string, Member<T>>();
  for (const { task, index } of cards)
    members.set(task.id, { task, index, parent: null, children: [], firstIndex: index });
  for (const { task, index } of cards) {
    let parentId = task.parent_task_id;
    if (!parentId) continue;
    const chain = new Set([task.id]);
    let child = members.get(task.id)!;
    while (parentId && !chain.has(parentId)) {
      const known = members.get(parentId);
      const parentTask: FamilyTask | undefined = known?.task ?? catalog.get(parentId);
      if (!parentTask) break;
      chain.add(parentId);
      const parent = known ?? { task: parentTask, index: null, parent: null, children: [], firstIndex: index };
      members.set(parentId, parent);
      if (child.parent === null && !child.children.includes(parentId)) {
        child.parent = parentId;
        if (!parent.children.includes(child.task.id)) parent.children.push(child.task.id);
      }
      parent.firstIndex = Math.min(parent.firstIndex, index);
      child = parent;
      parentId = parentTask.parent_task_id;
    }
  }
  cutCycles(members);
  for (const member of members.values())
    if (member.children.length > 1) member.children = sortedByFirstIndex(members, member.children);
  return members;
}

/** Parents linked in a ring would leave the family without a top: the link that closes the ring goes. */
function cutCycles<T>(members: Map<string, Member<T>>) {
  const safe = new Set<string>();
  for (const [start, first] of members) {
    // A member without a parent closes no ring.
    if (first.parent === null) continue;
    const path = new Set<string>();
    let id: string | null = start;
    while (id && !safe.has(id)) {
      if (path.has(id)) {
        const member: Member<T> = members.get(id)!;
        const parent = members.get(member.parent!)!;
        parent.children = parent.children.filter((child) => child !== id);
        member.parent = null;
        break;
      }
      path.add(id);
      id = members.get(id)!.parent;
    }
    for (const seen of path) safe.add(seen);
  }
}

function sortedByFirstIndex<T>(members: Map<string, Member<T>>, ids: string[]): string[] {
  return [...ids].sort((a, b) => members.get(a)!.firstIndex - members.get(b)!.firstIndex);
}

function hidesIndex<T>(members: Map<string, Member<T>>, id: string, index: number): boolean {
  return members
    .get(id)!
    .children.some((child) => members.get(child)!.index === index || hidesIndex(members, child, index));
}

/** The ids of every task that heads a family: the parents named by the given tasks. */
export function familyParentIds(tasks: Iterable<FamilyTask>): Set<string> {
  const parents = new Set<string>();
  for (const task of tasks) if (task.parent_task_id) parents.add(task.parent_task_id);
  return parents;
}

/** The collapsed set with every ancestor of the task opened, so the task can be seen. */
export function expandedAbove(
  collapsed: ReadonlySet<string>,
  taskId: string,
  catalog: ReadonlyMap<string, FamilyTask>,
): ReadonlySet<string> {
  const next = new Set(collapsed);
  const seen = new Set([taskId]);
  let parentId = catalog.get(taskId)?.parent_task_id ?? null;
  while (parentId && !seen.has(parentId)) {
    seen.add(parentId);
    next.delete(parentId);
    parentId = catalog.get(parentId)?.parent_task_id ?? null;
  }
  return next.size === collapsed.size ? collapsed : next;
}

/** Folded families and compact mode: compact folds every parent and remembers the set it replaced. */
export interface FamilyFolding {
  collapsed: ReadonlySet<string>;
  /** The set before compact mode, restored when it ends; null outside compact mode. */
  beforeCompact: ReadonlySet<string> | null;
}

export function toggleCompact(folding: FamilyFolding, parentIds: ReadonlySet<string>): FamilyFolding {
  if (folding.beforeCompact) return { collapsed: folding.beforeCompact, beforeCompact: null };
  return { collapsed: new Set(parentIds), beforeCompact: folding.collapsed };
}

export function toggleFamily(folding: FamilyFolding, parentId: string): FamilyFolding {
  const collapsed = new Set(folding.collapsed);
  if (!collapsed.delete(parentId)) collapsed.add(parentId);
  return { ...folding, collapsed };
}

const KIND_RANK = { today: 0, yesterday: 1, days: 2, weeks: 3, months: 4, years: 5, unknown: 6 } as const;

function periodRank(period: UpdatePeriod): number {
  return KIND_RANK[period.kind] * 10_000 + ("count" in period ? period.count : 0);
}
