// The kinds of memory nodes, their display groups, and the records the reader gives.

export const MEMORY_KINDS = [
  "project",
  "task",
  "message",
  "comment",
  "activity",
  "team",
  "person",
  "agent",
  "memory",
  "conversation",
  "lesson",
  "document",
  "analysis",
  "requirement",
  "decision",
  "plan",
  "temporary",
  "execution",
  "mission",
  "discussion",
  "note",
] as const;
export type MemoryKind = (typeof MEMORY_KINDS)[number];

export const MEMORY_GROUPS = [
  "projects",
  "tasks",
  "conversations",
  "documents",
  "knowledge",
  "people",
  "activity",
] as const;
export type MemoryGroup = (typeof MEMORY_GROUPS)[number];

const GROUP_OF: Record<MemoryKind, MemoryGroup> = {
  project: "projects",
  task: "tasks",
  temporary: "tasks",
  message: "conversations",
  conversation: "conversations",
  comment: "conversations",
  discussion: "conversations",
  document: "documents",
  analysis: "documents",
  plan: "documents",
  memory: "knowledge",
  note: "knowledge",
  lesson: "knowledge",
  requirement: "knowledge",
  decision: "knowledge",
  team: "people",
  person: "people",
  agent: "people",
  activity: "activity",
  execution: "activity",
  mission: "activity",
};

export function memoryGroupOf(kind: MemoryKind): MemoryGroup {
  return GROUP_OF[kind];
}

export type MemoryNode = {
  id: string;
  kind: MemoryKind;
  title: string;
  content: string | null;
  projectId: string | null;
  href: string | null;
  updatedAt: string;
  status: string | null;
};

export type MemoryEdge = { source: string; target: string; relation: string };

export type MemoryGraph = {
  ready: true;
  nodes: MemoryNode[];
  edges: MemoryEdge[];
  slots: Float64Array;
  links: Uint32Array;
  index: Map<string, number>;
  total: number;
  represented: number;
  revision: string;
  accessRevision: string;
};

export type MemoryNotReady = { ready: false; indexed?: number };

export const EMPTY_MEMORY_GRAPH: MemoryGraph = {
  ready: true,
  nodes: [],
  edges: [],
  slots: new Float64Array(0),
  links: new Uint32Array(0),
  index: new Map(),
  total: 0,
  represented: 0,
  revision: "",
  accessRevision: "",
};

export type MemoryFilter = {
  query: string;
  kinds: readonly MemoryKind[];
  focus: string | null;
  ids: readonly string[] | null;
};

export const DEFAULT_MEMORY_FILTER: MemoryFilter = { query: "", kinds: MEMORY_KINDS, focus: null, ids: null };

export function isDefaultMemoryFilter(filter: MemoryFilter): boolean {
  return (
    filter.query === "" &&
    filter.focus === null &&
    filter.ids === null &&
    MEMORY_KINDS.every((kind) => filter.kinds.includes(kind))
  );
}
