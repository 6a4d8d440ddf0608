import { useState } from "react";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { gitBranchRow as row } from "@/test/gitBranchRow";
import { setCachedGitTree, type GitTreeSnapshot } from "@/features/git";
import { TaskStartBranchPicker, type StartBranchContext } from "./TaskStartBranchPicker";

vi.mock("@/features/toasts", () => ({ toast: { error: vi.fn(), success: vi.fn(), warning: vi.fn(), info: vi.fn() } }));

const FOLDER = "/repo";
const OWN = "feature/login-t9";

const TREE: GitTreeSnapshot = {
  defaultBranch: "main",
  current: "main",
  hasRemote: false,
  branches: [
    row("main", { parent: null, current: true }),
    row("develop"),
    row("feature/notes-t1", { ahead: 1 }),
    row(OWN),
    row("preview"),
  ],
  remoteBranches: [],
  defaultBranchCommits: [],
};

const TASKS = [{ id: "t1", name: "Note", project_id: "p1", git_branch: "feature/notes-t1" }];

function context(extra: Partial<StartBranchContext> = {}): StartBranchContext {
  return {
    projectId: "p1",
    projectName: "Sito",
    folder: FOLDER,
    preferred: null,
    ownBranch: OWN,
    locked: false,
    tasks: TASKS,
    ...extra,
  };
}

/** The picker inside a form that keeps its value apart from the defaults it was offered. */
function renderPicker(start: string | null, extra: Partial<StartBranchContext> = {}) {
  const seen: { value: string | null; edited: boolean } = { value: start, edited: false };
  function Form() {
    const [value, setValue] = useState(start);
    seen.value = value;
    return (
      <TaskStartBranchPicker
        inputId="start"
        context={context(extra)}
        value={value}
        disabled={false}
        onPick={(branch) => {
          seen.edited = true;
          setValue(branch);
        }}
        onDefault={setValue}
      />
    );
  }
  render(<Form />);
  return seen;
}

function desktopWithTree(tree: GitTreeSnapshot = TREE) {
  setCachedGitTree(FOLDER, null);
  const fake = installFakeShell("main");
  fake.handle("git_fennick_tree", () => tree);
  return fake;
}

describe("the task editor's start-branch picker", () => {
  it.each<[string, string | null, string]>([
    ["the preferred default as the tree spells it", "origin/develop", "develop"],
    ["main without a preferred default", null, "main"],
    ["the preferred default itself when the tree lacks it", "release/2", "release/2"],
  ])("offers %s when nothing is chosen, without counting it as an edit", async (_, preferred, expected) => {
    desktopWithTree();
    const seen = renderPicker(null, { preferred });
    await waitFor(() => expect(seen.value).toBe(expected));
    expect(seen.edited).toBe(false);
  });

  it("picks from the tree without the task's own branch or the trial branch, and can be cleared", async () => {
    desktopWithTree();
    const seen = renderPicker("main");
    fireEvent.click(await screen.findByRole("button", { name: "Progetto principale" }));
    const list = await screen.findByRole("listbox", { name: "Scegli il branch di partenza" });
    const offered = within(list)
      .getAllByRole("option")
      .map((option) => option.dataset.branch);
    expect(offered).toEqual(["main", "develop", "feature/notes-t1"]);

    fireEvent.click(within(list).getByText("Note"));
    await waitFor(() => expect(screen.queryByRole("listbox")).toBeNull());
    expect(seen).toEqual({ value: "feature/notes-t1", edited: true });
    expect(screen.getByRole("button", { name: "Note" }).dataset.branch).toBe("feature/notes-t1");

    fireEvent.click(screen.getByRole("button", { name: "Togli il branch di partenza" }));
    expect(await screen.findByRole("button", { name: "Scegli dal tree" })).toBeTruthy();
    expect(seen.value).toBeNull();
  });

  it("keeps the value as a plain field outside the desktop application, and says why", () => {
    const seen = renderPicker("develop");
    const field = screen.getByRole<HTMLInputElement>("textbox");
    expect(field.value).toBe("develop");
    expect(screen.getByText(/Collega la cartella locale del progetto/)).toBeTruthy();
    fireEvent.change(field, { target: { value: "hotfix" } });
    expect(seen.value).toBe("hotfix");
  });

  it("shows a task's own branch start as fixed, without reading the tree", () => {
    const fake = desktopWithTree();
    renderPicker("main", { locked: true });
    expect(screen.getByRole<HTMLInputElement>("textbox").disabled).toBe(true);
    expect(screen.getByText(/il punto di partenza non si può più cambiare/)).toBeTruthy();
    expect(fake.calls.some((call) => call.command === "git_fennick_tree")).toBe(false);
  });
});
