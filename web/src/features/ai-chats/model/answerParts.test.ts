import { describe, expect, it } from "vitest";
import { answerParts } from "./answerParts";

const answer = (content: string, metadata: Record<string, unknown> | null = null) => ({
  id: "m",
  role: "assistant",
  content,
  metadata,
  created_at: "2026-01-01T10:00:00Z",
});

describe("answerParts", () => {
  it("moves the saved token line to the footer, redrawn from the stored usage", () => {
    const usage = { input: 1200, output: 340, cacheRead: 0, cacheWrite: 0, totalTokens: 1540, cost: 0 };
    const parts = answerParts(answer("Fatto.\n\nTokens used: 1,540 total · ↑ 1,200 · ↓ 340", { usage }));
    expect(parts.body).toBe("Fatto.");
    expect(parts.usageLine).toMatch(/^Token utilizzati: 1\.540/);
  });

  it.each([
    [
      "reads usage back from an older answer's line",
      "Ok\n\nToken utilizzati: 1.540 totali · ↑ 1.200 · ↓ 340",
      /1\.540/,
    ],
    [
      "keeps a line that says the model reported none",
      "Ok\n\nToken utilizzati: non riportati dal modello",
      /non riportati/,
    ],
  ])("%s", (_case, content, footer) => {
    const parts = answerParts(answer(content));
    expect(parts.body).toBe("Ok");
    expect(parts.usageLine).toMatch(footer);
  });

  it("has no footer without usage, and lists the project lessons the agent had", () => {
    const parts = answerParts(
      answer("Solo testo", { project_lessons: [{ id: "l1", revision: 2, title: "Usa pnpm" }, { id: "l2" }] }),
    );
    expect(parts).toEqual({ body: "Solo testo", usageLine: null, lessons: ["Usa pnpm"] });
  });
});
