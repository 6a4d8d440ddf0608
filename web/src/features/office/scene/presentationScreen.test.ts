import { describe, expect, it } from "vitest";
import { fitStageText, stageLayout, type MeasureText } from "./presentationScreen";

// Every character is half the type size wide.
const measure: MeasureText = (text, size) => text.length * size * 0.5;

describe("the stage message on a presentation screen", () => {
  it("keeps the largest size when the message fits", () => {
    expect(fitStageText("Benvenuti", 84, { width: 1232, height: 672 }, measure)).toEqual({
      size: 84,
      lines: ["Benvenuti"],
    });
  });

  it("shrinks by steps of two until the wrapped lines fit", () => {
    const text = "parola ".repeat(60);
    const fitted = fitStageText(text, 84, { width: 600, height: 300 }, measure);
    expect((84 - fitted.size) % 2).toBe(0);
    expect(fitted.size).toBeLessThan(84);
    expect(fitted.lines.length * fitted.size * 1.2).toBeLessThanOrEqual(300);
    const larger = fitStageText(text, fitted.size + 2, { width: 600, height: 300 }, measure);
    expect(larger.size).toBe(fitted.size);
    expect(fitted.lines.join(" ")).toBe(text.trim());
  });

  it("ends the last line that fits at the smallest size with an ellipsis", () => {
    const fitted = fitStageText("parola ".repeat(400), 46, { width: 300, height: 60 }, measure);
    expect(fitted.size).toBe(18);
    expect(fitted.lines).toHaveLength(2);
    expect(fitted.lines[1].endsWith("…")).toBe(true);
    expect(measure(fitted.lines[1], 18)).toBeLessThanOrEqual(300);
  });

  it("breaks a word wider than the screen", () => {
    const fitted = fitStageText("x".repeat(30), 20, { width: 100, height: 500 }, measure);
    expect(fitted.lines).toEqual(["x".repeat(10), "x".repeat(10), "x".repeat(10)]);
  });
});

describe("the stage image on a presentation screen", () => {
  it.each([
    ["a wide image with a message", { width: 1600, height: 900 }, true, { width: 853.33, height: 480 }, 516],
    ["a tall image alone", { width: 500, height: 1000 }, false, { width: 336, height: 672 }, null],
  ])("fits %s", (_name, image, hasText, size, textTop) => {
    const layout = stageLayout(image, hasText);
    expect(layout.image?.width).toBeCloseTo(size.width, 1);
    expect(layout.image?.height).toBeCloseTo(size.height);
    expect(layout.image?.x).toBeCloseTo((1280 - size.width) / 2, 1);
    if (textTop !== null) expect(layout.text.top).toBeCloseTo(textTop);
  });

  it("gives the message the whole screen without an image", () => {
    expect(stageLayout(null, true)).toEqual({ image: null, text: { top: 24, height: 672 } });
  });
});
