import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "@/platform/i18n/locale";
import type { KanbanTask } from "../model/boardTasks";
import { TaskCard, type CardHandlers, type TaskCardProps } from "./TaskCard";

const handlers: CardHandlers = {
  onPointerDown: vi.fn(),
  onClick: vi.fn(),
  onDoubleClick: vi.fn(),
  onContextMenu: vi.fn(),
  onOpenChecklist: vi.fn(),
};

const task = (fields: Partial<KanbanTask> = {}): KanbanTask =>
  ({
    id: "t1",
    project_id: "p1",
    task_number: 7,
    name: "Stampa",
    description: null,
    status: "in_corso",
    progress: 0,
    color: "#26314e",
    start_date: "2026-01-01",
    end_date: "2026-12-31",
    sort_order: 0,
    parent_task_id: null,
    assignee_ids: [],
    agent_ids: [],
    dependencies: [],
    tags: [],
    boardColumn: "in_corso",
    boardSortOrder: 0,
    projectName: "Cantiere",
    projectColor: "#3f6d7a",
    projectAppearance: { icon: "folder", logo_path: null },
    ...fields,
  }) as KanbanTask;

function cardElement(props: Partial<TaskCardProps>) {
  const all: TaskCardProps = {
    task: task(),
    index: 0,
    columnColor: "#8d93a1",
    showProject: false,
    mini: false,
    overdue: 0,
    nested: false,
    online: new Set(),
    cover: null,
    names: new Map(),
    agentFaces: new Map(),
    selected: false,
    multiSelected: false,
    canWrite: true,
    canVerify: false,
    queueInactive: false,
    hidden: false,
    running: false,
    queued: false,
    merging: false,
    merged: false,
    missingBranch: false,
    diffStat: null,
    startedAt: null,
    reasoning: undefined,
    handlers,
    ...props,
  };
  return (
    <LocaleProvider initialLocale="it">
      <TaskCard {...all} />
    </LocaleProvider>
  );
}

const renderCard = (props: Partial<TaskCardProps>) => render(cardElement(props));

describe("TaskCard", () => {
  it("shows four of five assignees and +1 naming the fifth", () => {
    const ids = ["a", "b", "c", "d", "e"];
    renderCard({
      task: task({ assignee_ids: ids }),
      names: new Map(ids.map((id) => [id, `Persona ${id.toUpperCase()}`])),
    });
    expect(screen.getAllByTitle(/^Persona [A-D]$/)).toHaveLength(4);
    expect(screen.getByText("+1").getAttribute("title")).toBe("Persona E");
  });

  it("shows the agents after the people, each with its avatar, and redraws when an agent is renamed", () => {
    const assigned = {
      task: task({ assignee_ids: ["a", "b", "c"], agent_ids: ["g1", "g2"] }),
      names: new Map([
        ["a", "Anna"],
        ["b", "Bruno"],
        ["c", "Carla"],
      ]),
    };
    const view = renderCard({
      ...assigned,
      agentFaces: new Map([
        ["g1", { name: "Tobia", avatar: "builtin:robot" }],
        ["g2", { name: "Greta", avatar: "builtin:robot" }],
      ]),
    });
    expect(screen.getAllByTestId("card-agent").map((face) => face.title)).toEqual(["Tobia"]);
    expect(screen.getByText("+1").getAttribute("title")).toBe("Greta");
    view.rerender(
      cardElement({
        ...assigned,
        agentFaces: new Map([
          ["g1", { name: "Tobia Bis", avatar: "builtin:robot" }],
          ["g2", { name: "Greta", avatar: "builtin:robot" }],
        ]),
      }),
    );
    expect(screen.getByTitle("Tobia Bis")).toBeTruthy();
  });

  it("redraws when its assignee comes online or is renamed, or its own facts change", () => {
    const assigned = { task: task({ assignee_ids: ["a"] }), names: new Map([["a", "Anna"]]) };
    const view = renderCard({ ...assigned, online: new Set(["b"]) });
    expect(screen.getByTitle("Anna")).toBeTruthy();
    view.rerender(cardElement({ ...assigned, online: new Set(["a", "b"]) }));
    expect(screen.getByTitle("Assegnatario: Anna, online")).toBeTruthy();
    view.rerender(cardElement({ ...assigned, online: new Set(["a"]), names: new Map([["a", "Anna Rossi"]]) }));
    expect(screen.getByTitle("Assegnatario: Anna Rossi, online")).toBeTruthy();
    view.rerender(
      cardElement({ ...assigned, online: new Set(["a"]), names: new Map([["a", "Anna Rossi"]]), queued: true }),
    );
    expect(screen.getByText("In coda")).toBeTruthy();
  });

  it.each([
    { name: "stored and not running", fields: { agent_run_ms: 90_000 }, running: false, text: "1m 30s" },
    { name: "never run", fields: {}, running: false, text: null },
  ])("reads the running time of a task $name", ({ fields, running, text }) => {
    renderCard({ task: task(fields), running });
    if (text === null) expect(screen.queryByTestId("card-elapsed")).toBeNull();
    else expect(screen.getByTestId("card-elapsed").textContent).toBe(text);
  });

  it("shows a running task's spinner labelled In esecuzione and no queue badge", () => {
    renderCard({ running: true, queued: true, startedAt: Date.now() });
    const card = screen.getByTestId("task-card");
    expect(within(card).getByRole("button", { name: "In esecuzione" })).toBeTruthy();
    expect(within(card).queryByText("In coda")).toBeNull();
  });

  it("shows the queue badge of a queued task", () => {
    renderCard({ queued: true });
    expect(screen.getByText("In coda")).toBeTruthy();
  });

  it.each([
    { status: "pending", text: "In attesa di approvazione · v2" },
    { status: "prereview_running", text: "In corso di prerevisione · v2" },
    { status: "approved", text: null },
  ])("shows the approval badge of a $status task", ({ status, text }) => {
    renderCard({ approval: { status, version: 2 } });
    const badge = screen.queryByTestId("task-card-approval");
    if (text === null) expect(badge).toBeNull();
    else expect(badge?.textContent).toBe(text);
  });

  it.each([
    { name: "merged", props: { merged: true }, badge: "Unito", status: null },
    { name: "merged and queued", props: { merged: true, queued: true }, badge: "In coda", status: null },
    { name: "merged and running", props: { merged: true, running: true }, badge: null, status: null },
    { name: "merging", props: { merging: true, queued: true }, badge: null, status: "Unione in corso" },
  ])("marks a $name task with its one state", ({ props, badge, status }) => {
    renderCard(props);
    const card = screen.getByTestId("task-card");
    for (const text of ["Unito", "In coda"]) {
      expect(within(card).queryByText(text) !== null).toBe(text === badge);
    }
    expect(within(card).queryByRole("status")?.textContent ?? null).toBe(status);
  });

  it.each([
    { stat: { files: 3, additions: 12, deletions: 4 }, label: "In esecuzione, 3 file, +12 −4" },
    { stat: { files: 2, additions: 0, deletions: 0 }, label: "In esecuzione, 2 file" },
    { stat: { files: 0, additions: 0, deletions: 0 }, label: "In esecuzione" },
  ])("labels a running task's spinner with its change so far ($label)", ({ stat, label }) => {
    renderCard({ running: true, startedAt: Date.now(), diffStat: stat });
    expect(screen.getByRole("button", { name: label })).toBeTruthy();
  });

  it("shows an idle task's change size in files and lines", () => {
    renderCard({ diffStat: { files: 3, additions: 12, deletions: 4 } });
    const card = screen.getByTestId("task-card");
    expect(within(card).getByText("3 file")).toBeTruthy();
    expect(within(card).getByLabelText("12 righe aggiunte")).toBeTruthy();
    expect(within(card).getByLabelText("4 righe rimosse")).toBeTruthy();
  });

  it("warns of a missing branch and neither drags nor opens that card", () => {
    const own = { ...handlers, onPointerDown: vi.fn(), onDoubleClick: vi.fn(), onClick: vi.fn() };
    renderCard({ missingBranch: true, handlers: own });
    const warning = screen.getByText("Branch non trovato in questo Git");
    expect(warning.getAttribute("title")).toBe("Il branch del task non esiste nel repository locale del progetto.");
    const card = screen.getByTestId("task-card");
    fireEvent.pointerDown(card);
    fireEvent.doubleClick(card);
    fireEvent.click(card);
    expect(own.onPointerDown).not.toHaveBeenCalled();
    expect(own.onDoubleClick).not.toHaveBeenCalled();
    expect(own.onClick).toHaveBeenCalledOnce();
  });
});
