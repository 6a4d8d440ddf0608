import { describe, expect, it } from "vitest";
import { annotatedFileName, arrowHead, imagePoint } from "./annotation";

describe("annotatedFileName", () => {
  it.each([
    ["foto.jpg", "foto.png"],
    ["foto.png", "foto.png"],
    ["foto-modificata.png", "foto.png"],
    ["Foto-MODIFICATA.jpeg", "Foto.png"],
    ["foto-modificata-modificata.png", "foto-modificata.png"],
    ["archivio.tar.gz", "archivio.tar.png"],
    [".png", "immagine.png"],
    ["-modificata.png", "immagine.png"],
    ["senza estensione", "senza estensione.png"],
  ])("%s is saved as %s", (source, expected) => {
    expect(annotatedFileName(source)).toBe(expected);
  });

  it("keeps one name when an image is saved from the editor twice", () => {
    expect(annotatedFileName(annotatedFileName("schizzo.webp"))).toBe("schizzo.png");
  });
});

describe("imagePoint", () => {
  it("scales a pointer position on the shown image to the image's own pixels", () => {
    const shown = { left: 100, top: 50, width: 400, height: 300 };
    expect(imagePoint({ x: 300, y: 200 }, shown, { width: 1600, height: 1200 })).toEqual({ x: 800, y: 600 });
    expect(imagePoint({ x: 100, y: 50 }, shown, { width: 1600, height: 1200 })).toEqual({ x: 0, y: 0 });
  });
});

describe("arrowHead", () => {
  it("draws the head back from the tip on both sides of the shaft", () => {
    const [left, right] = arrowHead({ x: 0, y: 0 }, { x: 100, y: 0 }, 3);
    expect(left.x).toBeCloseTo(100 - 15 * Math.cos(Math.PI / 6));
    expect(left.y).toBeCloseTo(-7.5);
    expect(right.y).toBeCloseTo(7.5);
  });
});
