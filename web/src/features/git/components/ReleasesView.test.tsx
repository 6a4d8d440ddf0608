import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeTables, type Answer, type RecordedQuery } from "@/test/fakeBackend";
import { FakeNativeStore, installFakeShell, type FakeShell } from "@/test/fakeShell";
import { loadPersistentStore } from "@/platform/store/persistentStore";

const PROJECT = {
  id: "p1",
  git_enabled: true,
  release_enabled: true,
  changelog_enabled: false,
  git_primary_branch: "main",
};
let answerTable: (query: RecordedQuery) => Answer;
const tables = fakeTables((query) => answerTable(query));
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    rpc: async () => ({ data: null, error: null }),
    from: (table: string) => tables.from(table),
    auth: { getSession: async () => ({ data: { session: { user: { id: "me" } } } }) },
  },
}));

const { ReleaseHistoryView, NewReleaseWizard } = await import("./ReleasesView");

const store = new FakeNativeStore();
store.entries.set("plinthwick-code-project-paths:me", JSON.stringify({ p1: "/repo" }));
const V1 = { version: "1.0.0", tag: "v1.0.0", date: "2026-11-02", head: "aaaaaaaa1111" };

let fake: FakeShell;
async function host(answers: Record<string, (args: Record<string, unknown>) => unknown>) {
  fake = installFakeShell("main", store);
  await loadPersistentStore();
  fake.handle("git_project_release", (args) => answers[String(args.action)](args));
}

function releaseCalls() {
  return fake.calls
    .filter((call) => call.command === "git_project_release")
    .map(({ args }) => ({ action: args.action, version: args.version, expectedHead: args.expectedHead }));
}

const props = { cwd: "/repo", changelogEnabled: false, canManage: true };

beforeEach(() => {
  answerTable = (query) => ({ data: query.table === "projects" ? [PROJECT] : [], error: null });
});

describe("releases view", () => {
  it("lists the tags, shows the first one's details and publishes a local tag against its head", async () => {
    let remoteStatus = "local";
    await host({
      history: () => ({ releases: [V1], nextOffset: null }),
      details: () => ({
        ...V1,
        commitCount: 3,
        remoteStatus,
        notes: "<!-- plinthwick:changelog:start -->\n### Added\n- login #4\n<!-- plinthwick:changelog:end -->",
        files: ["src/login.ts"],
      }),
      pushTag: () => {
        remoteStatus = "published";
        return { ...V1, published: true };
      },
    });
    render(<ReleaseHistoryView {...props} />);
    expect(await screen.findByText("Tag presente solo in locale")).toBeTruthy();
    expect(screen.getByText("3 commit")).toBeTruthy();
    expect(screen.getByText("File modificati (1)")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Novità" })).toBeTruthy();
    expect(screen.getByTestId("release-notes").textContent).not.toContain("plinthwick:changelog");
    fireEvent.click(screen.getByRole("button", { name: "Pubblica tag su origin" }));
    expect(await screen.findByText("Tag pubblicato su origin")).toBeTruthy();
    expect(releaseCalls()).toContainEqual({ action: "pushTag", version: "1.0.0", expectedHead: "aaaaaaaa1111" });
  });

  it("analyses, refuses a version with a leading zero, creates against the previewed head and publishes", async () => {
    await host({
      preview: () => ({
        version: "1.1.0",
        lastVersion: "1.0.0",
        head: "bbbb",
        notes: "- nuovo",
        hasChanges: true,
        lastRelease: V1,
      }),
      create: (args) => ({ version: args.version, tag: `v${String(args.version)}`, head: "cccc", published: false }),
      publish: (args) => ({ version: args.version, tag: `v${String(args.version)}`, head: "cccc", published: true }),
    });
    render(<NewReleaseWizard {...props} />);
    fireEvent.click(screen.getByRole("button", { name: "Analizza le modifiche" }));
    const field = await screen.findByRole("textbox", { name: "Versione" });
    expect((field as HTMLInputElement).value).toBe("1.1.0");
    const create = screen.getByRole("button", { name: "Crea release e tag locale" });
    fireEvent.change(field, { target: { value: "01.2.3" } });
    expect((create as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field, { target: { value: "1.2.0" } });
    fireEvent.click(create);
    expect(await screen.findByText("v1.2.0 è solo su questo computer")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Pubblica branch e tag" }));
    expect(await screen.findByText("v1.2.0 è pubblicata")).toBeTruthy();
    expect(releaseCalls().slice(1)).toEqual([
      { action: "create", version: "1.2.0", expectedHead: "bbbb" },
      { action: "publish", version: "1.2.0", expectedHead: "cccc" },
    ]);
  });

  it("goes straight to publishing when the latest release already points at the head", async () => {
    await host({
      preview: () => ({
        version: "1.0.1",
        lastVersion: "1.0.0",
        head: V1.head,
        notes: "",
        hasChanges: false,
        lastRelease: V1,
      }),
    });
    render(<NewReleaseWizard {...props} />);
    fireEvent.click(screen.getByRole("button", { name: "Analizza le modifiche" }));
    expect(await screen.findByRole("button", { name: "Pubblica branch e tag" })).toBeTruthy();
  });

  it("shows that releases are off when the folder's projects disagree on them", async () => {
    answerTable = () => ({ data: [PROJECT, { ...PROJECT, id: "p2", git_primary_branch: "develop" }], error: null });
    store.entries.set("plinthwick-code-project-paths:me", JSON.stringify({ p1: "/repo", p2: "/repo" }));
    await host({});
    render(<ReleaseHistoryView {...props} />);
    await waitFor(() =>
      expect(screen.getByText(/Release non attive o cartella progetto non disponibile\./)).toBeTruthy(),
    );
    expect(releaseCalls()).toEqual([]);
    store.entries.set("plinthwick-code-project-paths:me", JSON.stringify({ p1: "/repo" }));
  });
});
