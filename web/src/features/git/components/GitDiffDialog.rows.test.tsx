import { act, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { GitDiffDialog } from "./GitDiffDialog";

// Each row of a file's table as [old number, old text, new number, new text].
function tableOf(path: string): string[][] {
  const section = document.querySelector(`section[data-path="${path}"]`)!;
  return [...section.querySelectorAll("tbody tr")]
    .filter((row) => row.querySelectorAll("td").length === 2)
    .map((row) =>
      [...row.querySelectorAll("td")].flatMap((cell) => {
        const spans = [...cell.querySelectorAll("span")].map((span) => span.textContent ?? "");
        return spans.length === 2 ? spans : ["", ""];
      }),
    );
}

const PATCHES: Array<[label: string, diff: string[], rows: string[][]]> = [
  [
    "a removed SQL comment and an added line beginning ++ stay inside their hunk",
    [
      "diff --git a/schema.sql b/schema.sql",
      "--- a/schema.sql",
      "+++ b/schema.sql",
      "@@ -1,3 +1,3 @@",
      " create table t (id int);",
      "--- note",
      "+++ counter",
      " select 1;",
    ],
    [
      ["1", "create table t (id int);", "1", "create table t (id int);"],
      ["2", "-- note", "2", "++ counter"],
      ["3", "select 1;", "3", "select 1;"],
    ],
  ],
  [
    "three removals and one addition pair by position",
    ["diff --git a/a.txt b/a.txt", "--- a/a.txt", "+++ b/a.txt", "@@ -4,3 +4,1 @@", "-x", "-y", "-z", "+w"],
    [
      ["4", "x", "4", "w"],
      ["5", "y", "", ""],
      ["6", "z", "", ""],
    ],
  ],
  [
    "a missing final newline adds no row and shifts no number",
    [
      "diff --git a/b.txt b/b.txt",
      "--- a/b.txt",
      "+++ b/b.txt",
      "@@ -1,2 +1,2 @@",
      " keep",
      "-old",
      "\\ No newline at end of file",
      "+new",
      "\\ No newline at end of file",
    ],
    [
      ["1", "keep", "1", "keep"],
      ["2", "old", "2", "new"],
    ],
  ],
];

describe("the diff dialog's split rows", () => {
  it.each(PATCHES)("%s", (_label, diff, rows) => {
    const path = /^diff --git a\/(\S+)/.exec(diff[0])![1];
    render(
      <GitDiffDialog
        open
        onOpenChange={() => undefined}
        snapshot={{ branch: "feature/x", base: "main", files: [], diff: diff.join("\n") }}
        loading={false}
      />,
    );
    expect(tableOf(path)).toEqual(rows);
  });
});

describe("a long diff", () => {
  it("draws its first lines at once and the rest as each part comes near the view", () => {
    const watched: Array<{ notify: (entries: Partial<IntersectionObserverEntry>[]) => void; targets: Element[] }> = [];
    vi.stubGlobal(
      "IntersectionObserver",
      class {
        targets: Element[] = [];
        constructor(callback: (entries: Partial<IntersectionObserverEntry>[]) => void) {
          watched.push({ notify: callback, targets: this.targets });
        }
        observe(target: Element) {
          this.targets.push(target);
        }
        disconnect() {}
      },
    );
    const lines = Array.from({ length: 1000 }, (_, index) => ` line ${index + 1}`);
    const diff = [
      "diff --git a/long.txt b/long.txt",
      "--- a/long.txt",
      "+++ b/long.txt",
      "@@ -1,1000 +1,1000 @@",
      ...lines,
    ];
    render(
      <GitDiffDialog
        open
        onOpenChange={() => undefined}
        snapshot={{ branch: "feature/x", base: "main", files: [], diff: diff.join("\n") }}
        loading={false}
      />,
    );
    const drawn = () => tableOf("long.txt").length;
    expect(drawn()).toBeGreaterThan(100);
    expect(drawn()).toBeLessThan(1000);
    act(() => {
      for (const observer of [...watched]) {
        observer.notify(observer.targets.map((target) => ({ isIntersecting: true, target })));
      }
    });
    expect(tableOf("long.txt").at(-1)).toEqual(["1000", "line 1000", "1000", "line 1000"]);
    expect(drawn()).toBe(1000);
    vi.unstubAllGlobals();
  }, 30_000); // a thousand rows drawn in jsdom take seconds on a busy machine
});
