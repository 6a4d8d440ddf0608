import { describe, expect, it } from "vitest";
import type { GraphPage } from "./graphPage";
import { DEFAULT_MEMORY_FILTER } from "./memoryKinds";
import { readMemoryGraph, type PostGraphPage } from "./readMemoryGraph";

type Body = Record<string, unknown>;
const page = (fields: Partial<Extract<GraphPage, { ready: true }>>): GraphPage => ({
  ready: true,
  nodes: [],
  edges: [],
  nextNode: null,
  nextEdge: null,
  total: 3,
  revision: "r1",
  accessRevision: "a1",
  ...fields,
});

/** A backend of scripted pages, answering by phase, that records what was asked. */
function scripted(pages: Record<string, GraphPage[]>) {
  const asked: Body[] = [];
  const post: PostGraphPage = async (body) => {
    asked.push(body);
    const queue = pages[String(body.p_phase ?? "first")];
    const next = queue.shift();
    if (!next) throw new Error(`no page left for ${String(body.p_phase)}`);
    return next;
  };
  return { post, asked };
}

describe("readMemoryGraph", () => {
  it("reads every node page, then the edges of the first page and every edge page, pinned to the first revision", async () => {
    const { post, asked } = scripted({
      first: [
        page({
          nodes: [[1, "project:p", "project", "P"]],
          edges: [[1, 5, "belongs_to"]],
          nextNode: 1,
          nextEdge: [1, 5, "belongs_to"],
        }),
      ],
      nodes: [
        page({
          nodes: [
            [5, "task:t", "task", "T"],
            [9, "person:u", "person", "U"],
          ],
          revision: "x",
        }),
      ],
      edges: [page({ edges: [[9, 5, "assigned_to"]] })],
    });
    const graph = await readMemoryGraph(post, "acc", DEFAULT_MEMORY_FILTER);
    expect(graph.ready && graph.nodes.map((node) => node.id)).toEqual(["project:p", "task:t", "person:u"]);
    expect(graph.ready && [...graph.slots]).toEqual([1, 5, 9]);
    expect(graph.ready && [...graph.links]).toEqual([0, 1, 2, 1]);
    expect(graph.ready && graph.edges[1]).toEqual({ source: "person:u", target: "task:t", relation: "assigned_to" });
    expect(graph.ready && [graph.revision, graph.represented, graph.total]).toEqual(["r1", 3, 3]);
    expect(asked.map((body) => [body.p_phase, body.p_after, body.p_revision, body.p_access])).toEqual([
      [undefined, undefined, undefined, undefined],
      ["nodes", 1, "r1", "a1"],
      ["edges", [1, 5, "belongs_to"], "r1", "a1"],
    ]);
    expect(asked[0]).toMatchObject({ p_account_id: "acc", p_kinds: null, p_query: "", p_focus: null, p_ids: null });
  });

  it("sends the chosen kinds, and all kinds as null", async () => {
    const { post, asked } = scripted({ first: [page({})] });
    await readMemoryGraph(post, "acc", { ...DEFAULT_MEMORY_FILTER, kinds: ["task", "project"] });
    expect(asked[0].p_kinds).toEqual(["task", "project"]);
  });

  it.each([
    ["a not-ready first page", { first: [{ ready: false, indexed: 40 } as GraphPage] }, { ready: false, indexed: 40 }],
    [
      "a follow-up page of a revision gone by",
      {
        first: [page({ nodes: [[1, "project:p", "project", "P"]], nextNode: 1 })],
        nodes: [{ ready: false } as GraphPage],
      },
      { ready: false },
    ],
  ])("returns %s as it came", async (_, pages, expected) => {
    await expect(readMemoryGraph(scripted(pages).post, "acc", DEFAULT_MEMORY_FILTER)).resolves.toEqual(expected);
  });

  it.each([
    [
      "a slot seen twice",
      page({
        nodes: [
          [1, "a:1", "task", ""],
          [1, "a:2", "task", ""],
        ],
      }),
      "Nodo duplicato nel grafo",
    ],
    [
      "an id seen twice",
      page({
        nodes: [
          [1, "a:1", "task", ""],
          [2, "a:1", "task", ""],
        ],
      }),
      "Nodo duplicato nel grafo",
    ],
    [
      "an edge to a node not delivered",
      page({ nodes: [[1, "a:1", "task", ""]], edges: [[1, 2, "part_of"]] }),
      "Connessione senza fonte autorizzata nel grafo",
    ],
  ])("fails on %s", async (_, first, message) => {
    await expect(readMemoryGraph(scripted({ first: [first] }).post, "acc", DEFAULT_MEMORY_FILTER)).rejects.toThrow(
      message,
    );
  });
});
