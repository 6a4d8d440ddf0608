import { describe, expect, it } from "vitest";
import type { TaskComment } from "@/features/tasks";
import { commentsPromptBlock, mergeComments } from "./commentList";

const comment = (id: string, at: string, updated = at, content = "ciao"): TaskComment => ({
  id,
  account_id: "a",
  project_id: "p",
  task_id: "t",
  author_user_id: "u",
  content,
  deleted_at: null,
  created_at: at,
  updated_at: updated,
  author: { id: "u", email: "anna@x.it", full_name: null, avatar: null },
  mention_user_ids: [],
});

describe("comment lists", () => {
  it("merge by id in creation order, the later update winning", () => {
    const list = [comment("b", "2026-01-02"), comment("a", "2026-01-01")];
    const merged = mergeComments(
      list,
      [comment("b", "2026-01-02", "2026-01-03", "nuovo"), comment("c", "2026-01-03")],
      new Set(),
    );
    expect(merged.map((item) => `${item.id}:${item.content}`)).toEqual(["a:ciao", "b:nuovo", "c:ciao"]);
    expect(mergeComments(merged, [comment("b", "2026-01-02", "2026-01-02", "vecchio")], new Set())[1].content).toBe(
      "nuovo",
    );
  });

  it("a stored comment arriving before its save answers replaces the optimistic copy", () => {
    const optimistic = comment("optimistic:1", "2026-01-02", "2026-01-02", "Prima stesura");
    const list = [comment("a", "2026-01-01"), optimistic];
    const echoed = mergeComments(list, [comment("s", "2026-01-02", "2026-01-02", "Prima stesura")], new Set());
    expect(echoed.map((item) => item.id)).toEqual(["a", "s"]);
    // another text, or someone else's comment, leaves the copy in place
    const other = { ...comment("o", "2026-01-02", "2026-01-02", "Prima stesura"), author_user_id: "v" };
    expect(mergeComments(list, [other], new Set()).map((item) => item.id)).toEqual(["a", "o", "optimistic:1"]);
  });

  it("a comment deleted elsewhere does not come back with an older page", () => {
    expect(mergeComments([], [comment("a", "2026-01-01")], new Set(["a"]))).toEqual([]);
  });

  it("gives comments to agents without mention markup", () => {
    const text = "vedi @[Marco \\[QA\\]](00000000-0000-0000-0000-000000000001) ok";
    expect(
      commentsPromptBlock(
        [comment("a", "1", "1", text), comment("b", "2", "2", "\u200b")],
        "- Nessun commento",
        "Membro",
      ),
    ).toBe("- anna@x.it: vedi @Marco [QA] ok");
    expect(commentsPromptBlock([], "- Nessun commento", "Membro")).toBe("- Nessun commento");
  });
});
