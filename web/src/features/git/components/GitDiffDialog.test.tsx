import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { DiffStat } from "./DiffStat";
import { GitDiffDialog } from "./GitDiffDialog";

const DIFF = [
  "diff --git a/db.sql b/db.sql",
  "--- a/db.sql",
  "+++ b/db.sql",
  "@@ -1,2 +1,1 @@",
  "-- vecchia nota",
  " select 1;",
  "diff --git a/logo.png b/logo.png",
  "Binary files a/logo.png and b/logo.png differ",
].join("\n");

describe("GitDiffDialog", () => {
  it("lists the diff's files, then the snapshot's other files, with their bodies", () => {
    const snapshot = {
      branch: "feature/x",
      base: "main",
      files: [
        { path: "db.sql", status: "M" },
        { path: "logo.png", status: "M" },
        { path: "nuovo.txt", status: "??" },
      ],
      diff: DIFF,
    };
    render(<GitDiffDialog open onOpenChange={() => undefined} snapshot={snapshot} loading={false} />);
    expect(screen.getByText("feature/x · da main · 3 file · split view")).toBeTruthy();
    expect(screen.getByText("- vecchia nota")).toBeTruthy();
    expect(screen.getByText("File binario: la split view non è disponibile.")).toBeTruthy();
    expect(screen.getByText("Nessun hunk nel diff HEAD per questo file.")).toBeTruthy();
    expect(screen.getAllByRole("button", { name: /db\.sql|logo\.png|nuovo\.txt/ })).toHaveLength(3);
  });

  it("says there is nothing to compare, and shows a failed snapshot's error", () => {
    const { rerender } = render(
      <GitDiffDialog
        open
        onOpenChange={() => undefined}
        snapshot={{ files: [], diff: "", base: "main" }}
        loading={false}
      />,
    );
    expect(screen.getByText("Nessuna modifica rispetto a main.")).toBeTruthy();
    rerender(
      <GitDiffDialog
        open
        onOpenChange={() => undefined}
        snapshot={{ files: [], diff: "", error: "rotto" }}
        loading={false}
      />,
    );
    expect(screen.getByText("rotto")).toBeTruthy();
  });
});

describe("DiffStat", () => {
  it("shows the lines only when there are some", () => {
    const { rerender } = render(<DiffStat files={2} additions={0} deletions={0} />);
    expect(screen.getByText("2 file")).toBeTruthy();
    expect(screen.queryByLabelText(/righe aggiunte/)).toBeNull();
    rerender(<DiffStat files={2} additions={5} deletions={1} showFileCount={false} />);
    expect(screen.getByLabelText("5 righe aggiunte")).toBeTruthy();
    expect(screen.getByLabelText("1 righe rimosse")).toBeTruthy();
    expect(screen.queryByText("2 file")).toBeNull();
  });
});
