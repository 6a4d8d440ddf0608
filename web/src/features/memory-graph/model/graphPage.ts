import { z } from "zod";
import { MEMORY_KINDS } from "./memoryKinds";

// The two shapes an answer of the graph read has; anything else is a failure.

const slot = z.number().int().positive().max(Number.MAX_SAFE_INTEGER);
const edge = z.tuple([slot, slot, z.string()]);

const readyPage = z.object({
  ready: z.literal(true),
  nodes: z.array(z.tuple([slot, z.string(), z.enum(MEMORY_KINDS), z.string()])).max(8192),
  edges: z.array(edge).max(32768),
  nextNode: z.number().nullable(),
  nextEdge: edge.nullable(),
  total: z.number(),
  revision: z.string(),
  accessRevision: z.string(),
});

const notReadyPage = z.object({ ready: z.literal(false), indexed: z.number().optional() });

export const graphPageSchema = z.discriminatedUnion("ready", [readyPage, notReadyPage]);
export type GraphPage = z.infer<typeof graphPageSchema>;
export type ReadyGraphPage = z.infer<typeof readyPage>;

export const memoryDetailSchema = z.object({
  id: z.string(),
  kind: z.enum(MEMORY_KINDS),
  title: z.string(),
  content: z.string().nullable(),
  projectId: z.string().nullable(),
  href: z.string().nullable(),
  updatedAt: z.string(),
  status: z.string().nullable(),
  nextOffset: z.number().nullable(),
});
export type MemoryDetail = z.infer<typeof memoryDetailSchema>;

export const memoryActivitySchema = z.object({
  sourceIds: z.array(z.string()).max(200),
  sourceKinds: z.record(z.string(), z.enum(MEMORY_KINDS)),
  edges: z
    .array(z.object({ source: z.string(), target: z.string(), relation: z.string(), count: z.number().optional() }))
    .max(1000),
});
export type MemoryActivity = z.infer<typeof memoryActivitySchema>;
