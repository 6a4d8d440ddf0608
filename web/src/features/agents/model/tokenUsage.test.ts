import { afterEach, describe, expect, it } from "vitest";
import { setCurrentLocale } from "@/platform/i18n/translator";
import type { LocaleCode } from "@/platform/i18n/locales";
import {
  formatTokenUsage,
  lastUsage,
  normalizeUsage,
  usageOfMessage,
  withoutTokenLine,
  withTokenLine,
  type TokenUsage,
} from "./tokenUsage";

afterEach(() => setCurrentLocale("it"));

const usage = (fields: Partial<TokenUsage>): TokenUsage => normalizeUsage(fields)!;

describe("usage records", () => {
  it("reads counts defensively and totals them when no total is given", () => {
    expect(
      normalizeUsage({ input: 10, output: -3, cacheRead: Infinity, cacheWrite: "7", cost: { total: 0.5 } }),
    ).toEqual({
      input: 10,
      output: 0,
      cacheRead: 0,
      cacheWrite: 0,
      totalTokens: 10,
      cost: 0.5,
    });
    expect(normalizeUsage("nope")).toBeNull();
    expect(lastUsage([{ usage: { input: 1 } }, { type: "done" }]).input).toBe(1);
    expect(lastUsage([]).totalTokens).toBe(0);
  });
});

describe("the token line", () => {
  it.each<[LocaleCode, string]>([
    ["it", "Token utilizzati: 1.500 totali · ↑ 1.200 input · ↓ 300 output"],
    ["en", "Tokens used: 1,500 total · ↑ 1,200 input · ↓ 300 output"],
    ["fr", "Tokens utilisés : 1 500 au total · ↑ 1 200 entrée · ↓ 300 sortie"],
  ])("in %s", (locale, line) => {
    setCurrentLocale(locale);
    expect(formatTokenUsage(usage({ input: 1200, output: 300 }))).toBe(line);
  });

  it("shows cache and cost parts only when there are some, and nothing for zero usage", () => {
    expect(formatTokenUsage(usage({ input: 1, output: 1, cacheRead: 5, cacheWrite: 6, cost: 0.01234 }))).toBe(
      "Token utilizzati: 13 totali · ↑ 1 input · ↓ 1 output · R 5 cache · W 6 cache write · costo ~$0.0123",
    );
    expect(formatTokenUsage(usage({}))).toBe("");
  });

  it("is appended once, replacing the line already there", () => {
    const once = withTokenLine("Fatto.", usage({ input: 1, output: 2 }));
    const twice = withTokenLine(once, usage({ input: 10, output: 20 }));
    expect(twice).toBe("Fatto.\n\nToken utilizzati: 30 totali · ↑ 10 input · ↓ 20 output");
    expect(withoutTokenLine(twice)).toBe("Fatto.");
    expect(withoutTokenLine("Token utilizzati nel testo, non alla fine\nFine")).toBe(
      "Token utilizzati nel testo, non alla fine\nFine",
    );
  });
});

describe("usage read back from old messages", () => {
  it.each([
    ["Token utilizzati: 1.500 totali · ↑ 1.200 input · ↓ 300 output · R 2.000 cache", 1500, 1200, 300, 2000, 0],
    ["Tokens used: 1,500 total · ↑ 1,200 input · ↓ 300 output", 1500, 1200, 300, 0, 0],
    ["Verbrauchte Tokens: 1.600 gesamt · ↑ 1.200 Input · ↓ 300 Output · W 100 Cache-Write", 1600, 1200, 300, 0, 100],
    ["Tokens utilisés : 1 500 au total · ↑ 1 200 entrée · ↓ 300 sortie", 1500, 1200, 300, 0, 0],
    ["Tokens utilizados: 1.500 totales · ↑ 1.200 entrada · ↓ 300 salida", 1500, 1200, 300, 0, 0],
    ["Tokens used: ↑ 5 input · ↓ 7 output", 12, 5, 7, 0, 0],
  ])("%s", (line, totalTokens, input, output, cacheRead, cacheWrite) => {
    expect(usageOfMessage({ content: `Answer.\n\n${line}` })).toEqual({
      input,
      output,
      cacheRead,
      cacheWrite,
      totalTokens,
      cost: 0,
    });
  });

  it("takes the metadata first, zeros for a line saying nothing was reported, null without a line", () => {
    expect(usageOfMessage({ content: "x", metadata: { usage: { input: 3 } } })?.totalTokens).toBe(3);
    expect(usageOfMessage({ content: "x\nTokens utilisés : non indiqués par le modèle" })?.totalTokens).toBe(0);
    expect(usageOfMessage({ content: "no usage here" })).toBeNull();
  });
});
