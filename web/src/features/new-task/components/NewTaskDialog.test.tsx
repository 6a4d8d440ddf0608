import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { fakeBackendClient, fakeTables } from "@/test/fakeBackend";
import { LocaleProvider } from "@/platform/i18n/locale";
import type { NewTaskDialogProps, NewTaskHandover } from "./NewTaskDialog";

const PROJECT = {
  id: "p1",
  account_id: "a1",
  name: "Sito",
  git_enabled: false,
  git_primary_branch: null,
  git_conventions_enabled: false,
};
const tables = fakeTables((query) => ({
  data: query.table === "projects" ? PROJECT : [],
  error: null,
}));
const rpcCalls: string[] = [];
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: fakeBackendClient(tables, "me", async (name: string) => {
    rpcCalls.push(name);
    // Neither a review nor an approval: the dialog may create at once.
    return name === "get_task_draft_review_context"
      ? { data: { approval_required: false, ai_review_required: false }, error: null }
      : { data: null, error: null };
  }),
}));
vi.mock("@/features/toasts", () => ({ toast: { error: vi.fn(), success: vi.fn(), warning: vi.fn(), info: vi.fn() } }));

const { NewTaskDialog } = await import("./NewTaskDialog");
const { AccountColumnsProvider } = await import("@/features/tasks");

const ME = { id: "me", email: "me@example.test", full_name: "Me", avatar: null };

function renderDialog(extra: Partial<NewTaskDialogProps> = {}) {
  const onAdvanced = vi.fn<(handover: NewTaskHandover) => void>();
  const onOpenChange = vi.fn();
  render(
    <LocaleProvider initialLocale="it">
      <AccountColumnsProvider accountId="a1">
        <NewTaskDialog
          open
          onOpenChange={onOpenChange}
          accountId="a1"
          me={ME}
          seed={{ projectId: "p1", column: "todo" }}
          onAdvanced={onAdvanced}
          {...extra}
        />
      </AccountColumnsProvider>
    </LocaleProvider>,
  );
  return { onAdvanced, onOpenChange, dialog: within(screen.getByRole("dialog")) };
}

describe("the quick dialog's advanced action", () => {
  it("hands the draft with its files to the full editor and creates nothing", async () => {
    const { onAdvanced, onOpenChange, dialog } = renderDialog();
    await dialog.findByRole("button", { name: "Crea" });
    fireEvent.change(dialog.getByLabelText("Titolo"), { target: { value: "Home page" } });
    fireEvent.change(dialog.getByLabelText("Descrizione"), { target: { value: "Hero e menu" } });
    const image = new File(["png"], "schizzo.png", { type: "image/png" });
    fireEvent.change(dialog.getByTestId("new-task-attachment-picker"), { target: { files: [image] } });
    await dialog.findByAltText("schizzo.png");

    fireEvent.click(dialog.getByRole("button", { name: "Avanzate" }));

    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(onAdvanced).toHaveBeenCalledTimes(1);
    expect(onAdvanced.mock.calls[0][0]).toEqual({
      projectId: "p1",
      column: "todo",
      seed: {
        name: "Home page",
        description: "Hero e menu",
        review_checklist: [],
        parentTaskId: null,
        assigneeIds: ["me"],
        agentIds: [],
        images: [image],
      },
    });
    expect(rpcCalls).not.toContain("create_task_atomic");
    expect(tables.queries.some((query) => query.steps.some(([method]) => method === "insert"))).toBe(false);
  });

  it("waits for a project where the dialog offers several", async () => {
    const { onAdvanced, dialog } = renderDialog({
      seed: {},
      projects: [
        { id: "p1", name: "Sito" },
        { id: "p2", name: "App" },
      ],
    });
    const advanced = dialog.getByRole("button", { name: "Avanzate" });
    expect(advanced).toHaveProperty("disabled", true);
    fireEvent.change(dialog.getByLabelText("Progetto"), { target: { value: "p2" } });
    await waitFor(() => expect(advanced).toHaveProperty("disabled", false));
    fireEvent.click(advanced);
    expect(onAdvanced.mock.calls[0][0]).toMatchObject({ projectId: "p2", column: null });
  });
});
