import { describe, expect, it } from "vitest";
import { handPrototypes, prototypeAssetImages, turnPrototypeMaterials, type PrototypeReader } from "./tablePrototypes";

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const WEBP = "data:image/webp;base64,UklGRg==";
const SVG = "data:image/svg+xml;base64,PHN2Zz4=";

const prototype = (id: string, agent_id: string | null) => ({ id, agent_id, prototype_version: 1 });
const table = [
  { id: "idea", agent_id: "musa", prototype_version: null },
  prototype("p1", "musa"),
  prototype("p2", "orso"),
  prototype("p3", "musa"),
  prototype("p4", "musa"),
  prototype("p5", "musa"),
];
const request = (extra = {}) => ({ material_ids: [] as string[], reply_material_id: null, ...extra });

describe("the prototypes a turn works from", () => {
  it.each([
    ["the agent's own, the last three", request(), ["p3", "p4", "p5"]],
    ["those the message names, of any agent", request({ material_ids: ["p2", "idea"] }), ["p2"]],
    ["the one replied to", request({ reply_material_id: "p1" }), ["p1"]],
    [
      "all of the agent's when the people chose materials",
      request({ material_scope: "selected" }),
      ["p1", "p3", "p4", "p5"],
    ],
    ["the agent's own when the named materials hold none", request({ material_ids: ["idea"] }), ["p3", "p4", "p5"]],
  ])("%s", (_, given, expected) => {
    expect(turnPrototypeMaterials(table, given, "musa").map((material) => material.id)).toEqual(expected);
  });

  const reader = (files: Record<string, string>, versions: Record<string, number[]>): PrototypeReader => ({
    versions: async (id) =>
      (versions[id] ?? []).map((version) => ({
        id: `${id}v${version}`,
        version,
        title: id,
        storage_path: `${id}/${version}`,
      })),
    download: async (path) => files[path] ?? "",
  });
  const signal = new AbortController().signal;

  it("hands each latest version with its images as indexes after the table's, identical ones shared", async () => {
    const files = {
      "p1/1": "<!doctype html><p>old</p>",
      "p1/2": `<!doctype html><img src="${PNG}"><img src="${WEBP}"><i style="background:url(${SVG})"></i>`,
      "p2/1": `<!doctype html><img src="${WEBP}">`,
    };
    const handed = await handPrototypes(
      [prototype("p1", "musa"), prototype("p2", "orso")],
      [{ materialId: "photo", url: PNG }],
      signal,
      reader(files, { p1: [1, 2], p2: [1] }),
    );
    expect(handed.prototypes).toEqual([
      {
        materialId: "p1",
        version: 2,
        html: '<!doctype html><img src="prototype-asset:0"><img src="prototype-asset:1"><i style="background:url(prototype-asset:2)"></i>',
      },
      { materialId: "p2", version: 1, html: '<!doctype html><img src="prototype-asset:1">' },
    ]);
    expect(handed.assets).toEqual([
      { materialId: "photo", url: PNG },
      { materialId: "p1", url: WEBP },
      { materialId: "p1", url: SVG },
    ]);
    // The stylesheet's SVG keeps its index but is no attachment the agent host takes.
    expect(prototypeAssetImages(handed.assets, 1)).toEqual([
      { mimeType: "image/webp", data: "UklGRg==", fileName: "p1-asset-1.webp", attachmentId: "p1", commentId: null },
    ]);
  });

  it("fails the turn when a prototype has no version to hand", async () => {
    await expect(handPrototypes([prototype("p1", "musa")], [], signal, reader({}, {}))).rejects.toThrow(
      "Prototipo non accessibile. Riprova o verifica i tuoi permessi.",
    );
  });
});
