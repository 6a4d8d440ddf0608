import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { fakeBackendClient, fakeTables, stepArgs, type RecordedQuery } from "@/test/fakeBackend";
import type { ChatMessage } from "./conversation";

const PROJECT = "9d0c1a52-1111-4a4e-9d54-1f2a3b4c5d6e";
const TASK = "0f6c2a52-2222-4a4e-9d54-1f2a3b4c5d6e";
const PERSON = "5b1c2a52-3333-4a4e-9d54-1f2a3b4c5d6e";
const MEMBER = "7e1c2a52-4444-4a4e-9d54-1f2a3b4c5d6e";

// The backend: the names the card reads, and one proposal result stored by whoever applies first.
let stored: unknown = null;
const applied: unknown[] = [];
const tables = fakeTables((query: RecordedQuery) => {
  if (query.table === "tasks") return { data: [{ id: TASK, name: "Tetto" }], error: null };
  if (query.table === "profiles")
    return {
      data: [
        { id: PERSON, full_name: "Bruno", email: null },
        { id: MEMBER, full_name: "Carla", email: null },
      ],
      error: null,
    };
  if (query.table === "projects") return { data: [{ id: PROJECT, name: "Casa" }], error: null };
  if (query.table === "project_members") return { data: [{ user_id: MEMBER }], error: null };
  // nobody chosen yet; a save updates nothing, so the row is made
  if (query.table === "office_brain_task_defaults")
    return { data: stepArgs(query, "maybeSingle") ? null : [], error: null };
  if (query.table === "office_brain_action_results") return { data: stored ? { result: stored } : null, error: null };
  return { data: [], error: null };
});
vi.mock("@/features/auth", () => ({ useAuth: () => ({ user: { id: "me" }, currentAccount: { id: "acc" } }) }));
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: fakeBackendClient(tables, "me", async (name: string) => {
    applied.push(name);
    stored = { taskId: TASK, projectId: PROJECT, commentId: "c1", message: "Collaboratori aggiunti a Tetto." };
    return { data: stored, error: null };
  }),
}));

const { ProposalCard } = await import("./ProposalCard");

const message: ChatMessage = {
  id: "answer-1",
  role: "tobbin",
  text: "Ecco.",
  citations: [],
  createdAt: "2026-12-17T08:00:00Z",
  actions: [
    { type: "assign_task", projectId: PROJECT, taskId: TASK, reason: "Bruno conosce il tetto.", assigneeIds: [PERSON] },
  ],
};
const card = () => (
  <ProposalCard message={message} index={0} proposal={message.actions[0] as never} onNavigate={() => undefined} />
);

describe("a proposal to add collaborators", () => {
  it("names the task and the people, applies once, and a card loaded later shows the stored result", async () => {
    const { unmount } = render(card());
    expect(await screen.findByText("Bruno · Persona")).toBeTruthy();
    expect(screen.getByText("La motivazione sarà pubblicata in “Tetto”.")).toBeTruthy();
    const button = await screen.findByRole("button", { name: "Aggiungi collaboratori" });
    fireEvent.click(button);
    fireEvent.click(button);
    expect(await screen.findByText("Collaboratori aggiunti a Tetto.")).toBeTruthy();
    expect(applied).toEqual(["office_brain_apply_task_proposal"]);
    unmount();

    render(card());
    expect(await screen.findByText("Collaboratori aggiunti a Tetto.")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Apri l’attività" }).getAttribute("href")).toBe(
      `/projects/${PROJECT}?task=${TASK}`,
    );
    expect(screen.queryByRole("button", { name: "Aggiungi collaboratori" })).toBeNull();
  });
});

describe("a proposed new task", () => {
  it("cannot be created until the default assignee is chosen, who is saved and joins the participants", async () => {
    const proposal = { type: "create_task", projectId: PROJECT, title: "Grondaie", assigneeIds: [PERSON] };
    const asking: ChatMessage = { ...message, id: "answer-2", actions: [proposal] };
    stored = null;
    render(<ProposalCard message={asking} index={0} proposal={proposal as never} onNavigate={() => undefined} />);
    expect(await screen.findByText("Scegli il responsabile prima di creare l’attività.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Crea attività" })).toHaveProperty("disabled", true);

    fireEvent.change(screen.getByRole("combobox", { name: "Responsabile predefinito di Tobbin" }), {
      target: { value: MEMBER },
    });
    await waitFor(() =>
      expect(screen.getByRole("button", { name: "Crea attività" })).toHaveProperty("disabled", false),
    );
    expect(screen.getByText("Carla · Persona")).toBeTruthy();
    const insert = tables.queries.find(
      (query) => query.table === "office_brain_task_defaults" && stepArgs(query, "insert"),
    );
    expect(stepArgs(insert!, "insert")).toEqual([{ account_id: "acc", user_id: "me", assignee_id: MEMBER }]);
  });
});
