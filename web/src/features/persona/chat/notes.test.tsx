import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { fakeBackendClient, fakeTables, stepArgs } from "@/test/fakeBackend";

let refuse = false;
const tables = fakeTables(() => (refuse ? { data: null, error: { message: "" } } : { data: null, error: null }));
const rpc = vi.hoisted(() => vi.fn(async (..._: unknown[]) => ({ data: null, error: null as unknown })));
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: fakeBackendClient(tables, "me", rpc),
}));
const toasts = vi.hoisted(() => ({ error: vi.fn() }));
vi.mock("@/features/toasts", () => ({ toast: toasts }));
vi.mock("@/features/assistant", () => ({ useTobbinAssistant: () => ({ missionError: null }) }));

const { Notes } = await import("./Notes");
const { openMissions } = await import("./missions");
const { scopeMemories } = await import("./memories");

const mission = (patch: Record<string, unknown>) => ({
  id: "m1",
  project_id: "p1",
  goal: "Seguire il tetto",
  status: "active",
  summary: null,
  last_checked_at: null,
  ...patch,
});

describe("the missions the notes show", () => {
  it.each([
    ["an active one", [mission({})], null, ["m1"]],
    ["not a completed one", [mission({ status: "completed" })], null, []],
    ["only the chosen project's", [mission({}), mission({ id: "m2", project_id: "p2" })], "p2", ["m2"]],
    ["an unknown status reads as active", [mission({ status: "strano" })], null, ["m1"]],
    ["no missions in the snapshot", undefined, null, []],
  ])("%s", (_, missions, projectId, ids) => {
    expect(openMissions({ missions }, projectId).map((found) => found.id)).toEqual(ids);
  });
});

function notes(
  missions: unknown[],
  refresh = vi.fn(async () => undefined),
  error: string | null = null,
  snapshot: Record<string, unknown> = { missions },
) {
  render(
    <Notes
      observation={{ snapshot, error, refresh }}
      projectId={null}
      open
      onOpen={() => undefined}
      onOpenProject={() => undefined}
      onNavigate={() => undefined}
    />,
  );
  return refresh;
}

describe("the chat's notes", () => {
  it("are absent with nothing to know, and name an observation that failed", () => {
    const { container } = render(
      <Notes
        observation={{ snapshot: { missions: [] }, error: null, refresh: async () => undefined }}
        projectId={null}
        open={false}
        onOpen={() => undefined}
        onOpenProject={() => undefined}
        onNavigate={() => undefined}
      />,
    );
    expect(container.textContent).toBe("");
    notes([], undefined, "rete assente");
    expect(screen.getByRole("alert").textContent).toBe("Osservazione non disponibile: rete assente");
  });

  it("show a mission's summary with links to the sources it cites", () => {
    const navigate = vi.fn();
    render(
      <Notes
        observation={{
          snapshot: {
            missions: [
              mission({
                summary: "Manca la grondaia [fonte: task:t1].",
                summary_citations: [{ id: "task:t1", title: "Grondaia", href: "/projects/p1?task=t1" }, { id: "x" }],
                last_checked_at: "2026-12-01T10:00:00Z",
              }),
            ],
          },
          error: null,
          refresh: async () => undefined,
        }}
        projectId={null}
        open
        onOpen={() => undefined}
        onOpenProject={() => undefined}
        onNavigate={navigate}
      />,
    );
    fireEvent.click(screen.getByText("Grondaia"));
    expect(navigate).toHaveBeenCalledWith("/projects/p1?task=t1");
    expect(screen.getByRole("button", { name: "Apri la conversazione e le proposte" })).toBeTruthy();
  });

  it("pause a mission and look again; a refused change says so", async () => {
    const refresh = notes([mission({})]);
    expect(screen.getByText("In attesa della prima osservazione.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Pausa missione" }));
    await waitFor(() => expect(refresh).toHaveBeenCalledTimes(1));
    const update = tables.queries.at(-1)!;
    expect([update.table, stepArgs(update, "update"), stepArgs(update, "eq")]).toEqual([
      "office_brain_missions",
      [{ status: "paused" }],
      ["id", "m1"],
    ]);

    refuse = true;
    fireEvent.click(screen.getByRole("button", { name: "Completa missione" }));
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("Missione non aggiornata."));
    expect(refresh).toHaveBeenCalledTimes(1);
  });
});

describe("what the persona remembers", () => {
  const snapshot = {
    missions: [],
    memories: [
      { id: "r1", sourceId: "task:t1", content: "Il tetto si fa in coppi.", projectId: "p1" },
      { id: "r2", sourceId: "person:u1", content: "Bruno preferisce le mail.", projectId: null },
      { id: "r3", sourceId: "task:gone", content: "Di una fonte sparita.", projectId: "p2" },
      { id: "", sourceId: "task:t1", content: "Senza id." },
    ],
    sources: [
      { id: "task:t1", kind: "task", title: "Tetto", href: "/projects/p1?task=t1" },
      { id: "person:u1", kind: "person", title: "Bruno", href: null },
    ],
  };

  it.each([
    ["all of them without a project", null, ["r1", "r2", "r3"]],
    ["the chosen project's only", "p1", ["r1"]],
  ])("%s", (_, projectId, ids) => {
    expect(scopeMemories(snapshot, projectId).map((memory) => memory.id)).toEqual(ids);
  });

  it("show in the notes with a link to each one's source", () => {
    const navigate = vi.fn();
    render(
      <Notes
        observation={{ snapshot, error: null, refresh: async () => undefined }}
        projectId={null}
        open
        onOpen={() => undefined}
        onOpenProject={() => undefined}
        onNavigate={navigate}
      />,
    );
    const block = screen.getByRole("region", { name: "Memoria" });
    expect(block.querySelectorAll("[data-memory]")).toHaveLength(3);
    expect(screen.getByText("Bruno").tagName).toBe("P");
    fireEvent.click(screen.getByRole("button", { name: "Tetto" }));
    expect(navigate).toHaveBeenCalledWith("/projects/p1?task=t1");
  });

  it("are forgotten one at a time by their owner; a refusal keeps the memory and says why", async () => {
    const refresh = notes([], undefined, null, snapshot);
    const memory = (id: string) => document.querySelector(`[data-memory="${id}"]`) as HTMLElement | null;
    fireEvent.click(within(memory("r1")!).getByRole("button", { name: "Dimentica" }));
    await waitFor(() => expect(memory("r1")).toBeNull());
    expect(rpc).toHaveBeenCalledWith("office_brain_forget_memory", { p_memory_id: "r1" });
    expect(refresh).toHaveBeenCalledTimes(1);

    rpc.mockResolvedValueOnce({ data: null, error: { message: "Ricordo non trovato." } });
    fireEvent.click(within(memory("r2")!).getByRole("button", { name: "Dimentica" }));
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("Ricordo non trovato."));
    expect(memory("r2")).not.toBeNull();
    expect(refresh).toHaveBeenCalledTimes(1);
  });
});
