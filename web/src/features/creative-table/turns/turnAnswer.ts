// What an agent may answer in one turn at the creative table, checked
// strictly before anything of it is published: a pass, a contribution
// (text, new ideas or proposals, votes on the materials), or for a summary
// request the summary with at most one task.
import { z } from "zod";
import { translate } from "@/platform/i18n/translator";

export const MAX_SHARED_MATERIALS = 20;

const trimmedText = (min: number, max: number) =>
  z
    .string()
    .transform((text) => text.trim())
    .pipe(z.string().min(min).max(max));

const prototypeSchema = z
  .strictObject({
    materialId: z.uuid().nullable(),
    baseVersion: z.number().int().min(1).nullable(),
    title: trimmedText(1, 160),
    body: z.string().max(10000),
    html: z.string().min(1).max(5242880),
  })
  .refine((prototype) => (prototype.materialId === null) === (prototype.baseVersion === null));

const contributionSchema = z.discriminatedUnion("decision", [
  z.strictObject({ decision: z.literal("pass") }),
  z.strictObject({
    decision: z.literal("contribute"),
    body: trimmedText(1, 5000),
    votes: z
      .array(z.strictObject({ material_id: z.uuid(), value: z.union([z.literal(-1), z.literal(0), z.literal(1)]) }))
      .max(200),
    materials: z
      .array(
        z.strictObject({
          kind: z.enum(["idea", "proposal"]),
          title: trimmedText(1, 160),
          body: z.string().max(10000),
          imageIndex: z.number().int().min(0).max(11).nullable(),
        }),
      )
      .max(12),
    prototypes: z.array(prototypeSchema).max(3).optional(),
  }),
]);

const summarySchema = z.strictObject({
  body: trimmedText(1, 5000),
  tasks: z
    .array(
      z.strictObject({
        name: trimmedText(1, 150),
        description: trimmedText(1, 2000),
        agent_ids: z
          .array(z.uuid())
          .max(12)
          .refine((ids) => new Set(ids).size === ids.length),
        material_ids: z.array(z.uuid()).min(1).max(20),
      }),
    )
    .max(1),
});

export type Contribution = z.infer<typeof contributionSchema>;
export type AnswerPrototype = z.infer<typeof prototypeSchema>;
export type CreativeSummary = z.infer<typeof summarySchema>;

/** The JSON schema given to the agent for its answer, matching the checks below. */
export const CONTRIBUTION_FORMAT = {
  pass: { decision: "pass" },
  contribute: {
    decision: "contribute",
    body: "testo del contributo",
    votes: [{ material_id: "ID di un materiale del tavolo", value: 1 }],
    materials: [{ kind: "idea", title: "titolo", body: "descrizione", imageIndex: null }],
    prototypes: [
      { materialId: null, baseVersion: null, title: "titolo", body: "descrizione", html: "<!doctype html>…" },
    ],
  },
};
export const SUMMARY_FORMAT = {
  body: "riepilogo",
  tasks: [{ name: "titolo del task", description: "descrizione", agent_ids: [], material_ids: ["ID"] }],
};

export class TurnAnswerError extends Error {}

const refuse = (key: string): never => {
  throw new TurnAnswerError(translate(key));
};

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text.trim());
  } catch {
    return undefined;
  }
}

/** A text wrapped in one Markdown code fence (with or without "json"), unwrapped. */
export function unwrapFence(text: string): string {
  const fenced = /^\s*```(?:json)?[ \t]*\n([\s\S]*?)\n```\s*$/i.exec(text);
  return fenced ? fenced[1] : text;
}

export type ContributionRules = {
  /** The materials now on the table. */
  materialIds: ReadonlySet<string>;
  /** How many images the agent generated in this turn. */
  images: number;
  /** The agent answering, and the prototype cards on the table with their author and current version. */
  agentId: string;
  prototypes: ReadonlyMap<string, { agentId: string | null; version: number }>;
  /** A question or a change request on a prototype card, when the request is one. */
  reply?: { intent: ReplyIntent; materialId: string } | null;
};

export type ReplyIntent = "ask" | "edit";

/**
 * A question or a change request keeps only the answer's body, and for a
 * change of the agent's own prototype its first new version of that card.
 */
function narrowedToReply(
  answer: Extract<Contribution, { decision: "contribute" }>,
  rules: ContributionRules,
): Extract<Contribution, { decision: "contribute" }> {
  const reply = rules.reply;
  if (!reply) return answer;
  const own = rules.prototypes.get(reply.materialId)?.agentId === rules.agentId;
  const change = answer.prototypes?.find((prototype) => prototype.materialId === reply.materialId);
  const prototypes = reply.intent === "edit" && own && change ? [change] : [];
  return { ...answer, votes: [], materials: [], prototypes };
}

/** The agent's contribution, validated against the table it was given. */
export function parseContribution(text: string, rules: ContributionRules): Contribution {
  const parsed = contributionSchema.safeParse(parseJson(text));
  if (!parsed.success) return refuse("creativeTable.turn.invalidAnswer");
  if (parsed.data.decision === "pass") {
    if (rules.images > 0) refuse("creativeTable.turn.imagesWithoutContribution");
    return parsed.data;
  }
  const answer = narrowedToReply(parsed.data, rules);
  const images = rules.reply ? 0 : rules.images;
  if (answer.materials.some((material) => material.imageIndex !== null && material.imageIndex >= images))
    refuse("creativeTable.turn.missingImage");
  const voted = answer.votes.map((vote) => vote.material_id);
  if (new Set(voted).size !== voted.length || voted.some((id) => !rules.materialIds.has(id)))
    refuse("creativeTable.turn.voteOffTable");
  for (const prototype of answer.prototypes ?? []) {
    if (prototype.materialId === null) continue;
    const card = rules.prototypes.get(prototype.materialId);
    if (!card || card.agentId !== rules.agentId || card.version !== prototype.baseVersion)
      refuse("creativeTable.prototype.staleVersion");
  }
  const usedImages = new Set(answer.materials.flatMap((material) => material.imageIndex ?? [])).size;
  const prototypes = answer.prototypes?.length ?? 0;
  if (answer.materials.length + images - usedImages + prototypes > MAX_SHARED_MATERIALS)
    refuse("creativeTable.turn.tooManyMaterials");
  return answer;
}

/** The summary of a summary turn: only materials left on the table and the account's task agents. */
export function parseCreativeSummary(
  text: string,
  allowedMaterialIds: ReadonlySet<string>,
  taskAgentIds: ReadonlySet<string>,
): CreativeSummary {
  const parsed = summarySchema.safeParse(parseJson(unwrapFence(text)));
  if (!parsed.success) return refuse("creativeTable.turn.invalidSummary");
  const summary = parsed.data;
  if (summary.tasks.some((task) => task.material_ids.some((id) => !allowedMaterialIds.has(id))))
    refuse("creativeTable.turn.summaryMaterialOffTable");
  if (summary.tasks.some((task) => task.agent_ids.some((id) => !taskAgentIds.has(id))))
    refuse("creativeTable.turn.summaryAgents");
  return summary;
}

/** A failure's text as the table shows it: rate limits get their own text, everything is cut to 2000 characters. */
export function turnFailureText(failure: unknown): string {
  const own = failure instanceof Error ? failure.message.trim() : "";
  const text = own || translate("creativeTable.turn.notCompleted");
  const limited = /\b429\b/.test(text) || /too many requests/i.test(text);
  return (limited ? translate("creativeTable.turn.rateLimited") : text).slice(0, 2000);
}
