import { describe, expect, it } from "vitest";
import type { TableVote } from "../model/sessionSnapshot";
import { attachTableImages, turnImageMaterials, type ImageMaterial } from "./tableImages";

const photo = (id: string, path: string | null = `table/${id}.png`): ImageMaterial => ({
  id,
  image_storage_path: path,
});
const disliked: TableVote = { material_id: "p2", user_id: "ann", agent_id: null, value: -1 };

describe("the table's images in a turn", () => {
  const table = [photo("text", null), ...Array.from({ length: 10 }, (_, index) => photo(`p${index}`))];

  it.each<[string, string[], boolean, string[]]>([
    ["the images the message names", ["p1", "text", "p4"], false, ["p1", "p4"]],
    ["else the last eight with an image", [], false, ["p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"]],
    ["for a summary, none voted down", ["p1", "p2"], true, ["p1"]],
  ])("are %s", (_, named, summary, ids) => {
    expect(turnImageMaterials(table, named, [disliked], summary).map((material) => material.id)).toEqual(ids);
  });

  it("are sent as PNG data with the material as their name, in order", async () => {
    const reader = {
      link: async (path: string) => `https://storage.test/${path}`,
      render: async (url: string) => `data:image/png;base64,${btoa(url.slice(-6))}`,
    };
    const images = await attachTableImages([photo("a"), photo("b"), photo("c"), photo("d"), photo("e")], reader);
    expect(images.map((image) => [image.fileName, atob(image.data)])).toEqual(
      ["a", "b", "c", "d", "e"].map((id) => [`${id}.png`, `/${id}.png`]),
    );
  });

  it.each([
    ["an unreadable image", { link: async () => Promise.reject(new Error("403")) }, "non è accessibile all’agente"],
    [
      "a drawing that is no PNG",
      { render: async () => "data:image/jpeg;base64,AAAA" },
      "Immagine annotata non valida.",
    ],
  ])("fail the turn on %s", async (_, override, text) => {
    const reader = {
      link: async () => "https://storage.test/x",
      render: async () => "data:image/png;base64,AAAA",
      ...override,
    };
    await expect(attachTableImages([photo("a")], reader)).rejects.toThrow(text);
  });
});
