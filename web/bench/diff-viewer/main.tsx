// A page that opens the diff dialog on a generated patch of LINES lines
// when asked, and records how long parsing and the first render took.
import { useLayoutEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { GitDiffDialog, parseUnifiedDiff, type GitSnapshot } from "@/features/git";

const LINES = Number(new URLSearchParams(window.location.search).get("lines") ?? 5000);

// Ten files of hunks of 18 lines on each side (context, two removals, two
// additions per step, two of them beginning "-- " and "++"), until the
// patch has `lines` lines.
function generatedPatch(lines: number): string {
  const out: string[] = [];
  const perFile = Math.ceil(lines / 10);
  for (let file = 0; out.length < lines; file += 1) {
    const first = out.length;
    out.push(
      `diff --git a/src/file${file}.ts b/src/file${file}.ts`,
      `--- a/src/file${file}.ts`,
      `+++ b/src/file${file}.ts`,
    );
    for (let start = 1; out.length - first < perFile && out.length < lines; start += 18) {
      out.push(`@@ -${start},18 +${start},18 @@`);
      for (let step = 0; step < 4; step += 1) {
        out.push(` const kept${step} = ${start};`, `-const old${step} = "${start}";`, `-- removed comment ${step}`);
        out.push(`+const updated${step} = "${start}";`, `+++ added ${step}`, ` const after${step} = true;`);
      }
      out.push(` // end ${start}`, ` // end ${start}`);
    }
  }
  return out.join("\n");
}

declare global {
  interface Window {
    diffBench?: { parseMs: number; renderMs: number; rows: number };
  }
}

function Bench() {
  const [snapshot, setSnapshot] = useState<GitSnapshot | null>(null);
  const [startedAt, setStartedAt] = useState(0);
  useLayoutEffect(() => {
    if (!snapshot) return;
    requestAnimationFrame(() => {
      const renderMs = performance.now() - startedAt;
      const t0 = performance.now();
      parseUnifiedDiff(snapshot.diff);
      window.diffBench = { parseMs: performance.now() - t0, renderMs, rows: document.querySelectorAll("tr").length };
    });
  }, [snapshot, startedAt]);
  const open = () => {
    const diff = generatedPatch(LINES);
    setStartedAt(performance.now());
    setSnapshot({ branch: "feature/bench", base: "main", files: [], diff });
  };
  return (
    <>
      <button type="button" onClick={open}>
        open
      </button>
      <GitDiffDialog open={snapshot !== null} onOpenChange={() => undefined} snapshot={snapshot} loading={false} />
    </>
  );
}

createRoot(document.getElementById("root")!).render(<Bench />);
