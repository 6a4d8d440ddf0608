import { describe, expect, it } from "vitest";
import { addedPhotos } from "./photos";

const photo = (type = "image/png", size = 10) => ({ type, size });

describe("photos of a message", () => {
  it.each([
    ["three photos alone", 0, [photo(), photo("image/jpeg"), photo("image/webp")], 3, null],
    ["the twentieth", 19, [photo("image/gif")], 1, null],
    ["a twenty-first", 20, [photo()], 0, "Puoi inviare al massimo 20 materiali per messaggio."],
    ["a PDF among photos", 0, [photo(), photo("application/pdf")], 0, "any"],
    ["an empty file", 0, [photo("image/png", 0)], 0, "any"],
  ])("%s", (_, current, files, accepted, refusal) => {
    const result = addedPhotos(current, files);
    expect(result.accepted).toHaveLength(accepted);
    if (refusal === "any") expect(result.refusal).toBeTruthy();
    else expect(result.refusal).toBe(refusal);
  });
});
