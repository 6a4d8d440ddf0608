import { describe, expect, it } from "vitest";
import { conflictComment, isMergeConflictError, mergeConflictMessage } from "./conflicts";
import { failureChatMetadata, gitChatActions } from "./chatActions";
import { decodeDesktopMergeMessage, encodeDesktopMergeMessage } from "./desktopMergeMessage";

describe("isMergeConflictError", () => {
  it.each([
    ["CONFLICT (content): Merge conflict in src/a.ts", true],
    ["Auto-merging a\nCONFLICT (modify/delete): b deleted in HEAD", true],
    ["Automatic merge failed; fix conflicts and then commit the result.", true],
    ["error: Please FIX CONFLICTS first", true],
    [new Error("automatic merge failed"), true],
    [{ code: "merge-conflict", message: "La fusione si è fermata" }, true],
    // What git 2.39 prints for a stopped merge, from the working tree and from merge-tree.
    [
      "Auto-merging notes.txt\nCONFLICT (content): Merge conflict in notes.txt\nAutomatic merge failed; fix conflicts and then commit the result.",
      true,
    ],
    ["0f1833cb\nnotes.txt\n\nAuto-merging notes.txt\nCONFLICT (content): Merge conflict in notes.txt", true],
    ["conflict (content): Merge conflict in a.txt", true],
    ["merge conflict", true],
    ["Conflitti nel merge", true],
    ["conflict", true],
    // Whole words only, and "Conflitti" with its capital.
    ["conflitti", false],
    ["task «Risolvi i conflitti del calendario» failed", false],
    ["push rejected: conflicting with the remote", false],
    ["the file was conflicted", false],
    // A branch or a path that carries the word is a name, not git's report.
    ["Il branch `feature/conflict-notes-1a2b3c4d` non esiste", false],
    ["merge: feature/conflict-notes-ffffffff - not something we can merge", false],
    ["", false],
    [null, false],
    [{ code: "other", message: "merge conflict" }, true],
  ])("%j is a conflict: %s", (error, expected) => {
    expect(isMergeConflictError(error)).toBe(expected);
  });

  it("writes the conflict comment and the resolution instruction", () => {
    expect(conflictComment("main")).toBe("C'è un conflitto Git verso `main`.");
    expect(mergeConflictMessage(" main ", "feature/x")).toBe(
      "Il merge dal branch `feature/x` verso `main` è fallito per conflitti Git. Risolvi i conflitti verso `main`: integra quel branch nel branch della task, sistema tutti i file in conflitto e committa sul branch della task. Non completare tu il merge sul branch di destinazione: lascia la task pronta per un nuovo merge senza conflitti.",
    );
    expect(mergeConflictMessage("", null)).toMatch(/^Il merge verso `il branch di destinazione` è fallito/);
  });
});

describe("gitChatActions", () => {
  const context = { gitBranch: "feature/t-1a2b3c4d", gitBaseBranch: "main" };

  it("offers discard on a stale-branch failure with the names the text gives", () => {
    const text =
      "Il branch esistente `feature/old-1a2b3c4d` non parte più da `develop`. Scarta il branch incompleto oppure ripristina il branch di partenza prima di rilanciare la task.";
    expect(gitChatActions(text, null, {})).toEqual([
      { id: "discard", branch: "feature/old-1a2b3c4d", target: "develop" },
    ]);
    expect(failureChatMetadata(text)).toEqual({
      actions: ["discard"],
      branch: "feature/old-1a2b3c4d",
      target: "develop",
    });
  });

  it("offers conflicts on the conflict comment and on git's markers", () => {
    expect(gitChatActions(conflictComment("release/1"), null, context)).toEqual([
      { id: "conflicts", source: "feature/t-1a2b3c4d", target: "release/1" },
    ]);
    expect(gitChatActions("CONFLICT (content) in `feature/a` towards `main`", null, {})).toEqual([
      { id: "conflicts", source: "feature/a", target: "main" },
    ]);
    expect(failureChatMetadata("Tutto bene")).toBeUndefined();
  });

  it("puts metadata first, fills its gaps from the text and adds reject on the latest review message", () => {
    const actions = gitChatActions(
      conflictComment("develop"),
      { actions: ["conflicts", "bogus", "discard"], source: "feature/meta" },
      { ...context, gitBaseBranch: null, isLatestAssistant: true, inReview: true },
    );
    expect(actions).toEqual([
      { id: "conflicts", source: "feature/meta", target: "develop" },
      { id: "discard", branch: "feature/t-1a2b3c4d" },
      { id: "reject" },
    ]);
    expect(gitChatActions(conflictComment("x"), null, { ...context, canWrite: false })).toEqual([]);
  });
});

describe("desktop merge messages", () => {
  it("round-trips a conflict whose message escapes to far more than the limit", () => {
    const message = `"\n\\`.repeat(400);
    const source = `feature/${"s".repeat(190)}`;
    const target = `release/${"t".repeat(190)}`;
    const encoded = encodeDesktopMergeMessage(message, { source, target });
    expect(encoded.length).toBeLessThanOrEqual(1000);
    const decoded = decodeDesktopMergeMessage(encoded);
    expect(decoded.conflict).toEqual({ source, target });
    expect(message.startsWith(decoded.text ?? "")).toBe(true);
  });

  it("reads plain and malformed results as text without a conflict", () => {
    expect(encodeDesktopMergeMessage("Unito", null)).toBe("Unito");
    expect(decodeDesktopMergeMessage("Unito")).toEqual({ text: "Unito", conflict: null });
    expect(decodeDesktopMergeMessage("merge-conflict:{oops")).toEqual({ text: "merge-conflict:{oops", conflict: null });
    expect(decodeDesktopMergeMessage('merge-conflict:{"source":1,"target":"main"}').conflict).toBeNull();
    expect(decodeDesktopMergeMessage('merge-conflict:{"source":"a","target":"b"}')).toEqual({
      text: null,
      conflict: { source: "a", target: "b" },
    });
  });
});
