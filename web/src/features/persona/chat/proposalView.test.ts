import { describe, expect, it } from "vitest";
import { defaultAssigneeStatus, type TaskDefault } from "./defaultAssignee";
import { proposalView, type ProposalNames } from "./proposalView";
import type { TaskProposal } from "./proposals";

const names: ProposalNames = {
  projects: new Map([["p1", "Casa"]]),
  tasks: new Map([
    ["t1", "Tetto"],
    ["t2", "Fondamenta"],
  ]),
  people: new Map([["u1", "Bruno"]]),
  agents: new Map([
    ["a1", "Costruttore"],
    ["a2", "Verificatore"],
  ]),
};

const create = (extra: Partial<TaskProposal> = {}) =>
  ({ type: "create_task", projectId: "p1", title: "Grondaie", ...extra }) as TaskProposal;
const siblings = [
  { type: "create_task", key: "scavo", title: "Scavo" },
  { type: "create_task", key: "muri", title: "Muri" },
];

describe("a task proposal card's content", () => {
  it.each([
    {
      name: "a new task names its project, dependencies by key then by task, its tester and participants",
      proposal: create({
        dependsOnKeys: ["muri", "ignota"],
        dependsOnTaskIds: ["t2", "t9"],
        testerAgentId: "a2",
        assigneeIds: ["u1", "u1"],
        agentIds: ["a1"],
      }),
      expected: {
        heading: "Grondaie",
        projectLine: "Progetto: Casa",
        dependencies: ["Muri", "Fondamenta"],
        tester: "Verificatore",
        participants: ["Bruno person", "Costruttore agent"],
        buttonLabel: "Crea attività",
        available: true,
      },
    },
    {
      name: "a new task in a project the user cannot read cannot be applied",
      proposal: create({ projectId: "p9" }),
      expected: { projectLine: "Progetto: Non disponibile", available: false },
    },
    {
      name: "an assignment names its task, and a participant no longer readable blocks it",
      proposal: { type: "assign_task", projectId: "p1", taskId: "t1", reason: "Serve aiuto.", assigneeIds: ["u7"] },
      expected: {
        heading: "Tetto",
        projectLine: null,
        body: "Serve aiuto.",
        participants: ["null person"],
        notes: ["La motivazione sarà pubblicata in “Tetto”. ", "Gli agenti assegnati non vengono avviati."],
        buttonLabel: "Aggiungi collaboratori",
        available: false,
      },
    },
    {
      name: "an assignment to a task that is gone says so",
      proposal: { type: "assign_task", projectId: "p1", taskId: "t9", agentIds: ["a1"] },
      expected: {
        heading: "Attività non disponibile",
        notes: [
          "La motivazione sarà pubblicata in “attività originale”. ",
          "Gli agenti assegnati non vengono avviati.",
        ],
        available: false,
      },
    },
    {
      name: "a solution shows the comment it publishes, with no notes",
      proposal: { type: "comment_task", projectId: "p1", taskId: "t1", content: "Tegole **rosse**." },
      expected: {
        heading: "Tetto",
        body: "Tegole **rosse**.",
        notes: [],
        buttonLabel: "Pubblica la soluzione",
        available: true,
      },
    },
  ])("$name", ({ proposal, expected }) => {
    const view = proposalView(proposal as TaskProposal, siblings, names);
    const shown = {
      ...view,
      participants: view.participants.map((person) => `${person.name} ${person.kind}`),
    };
    expect(shown).toMatchObject(expected);
  });

  it("inside an Autopilot card leaves the notes to the card", () => {
    const proposal: TaskProposal = { type: "assign_task", projectId: "p1", taskId: "t1", assigneeIds: ["u1"] };
    expect(proposalView(proposal, [], names, { inAutopilot: true }).notes).toEqual([]);
  });

  it.each([
    [
      "joins the participants after the proposed people",
      { id: "u2", name: "Carla" },
      ["Bruno person", "Carla person", "Costruttore agent"],
      true,
    ],
    ["is not named twice", { id: "u1", name: "Bruno" }, ["Bruno person", "Costruttore agent"], true],
    ["none chosen keeps the task from being created", null, ["Bruno person", "Costruttore agent"], false],
  ])("the default assignee of a new task %s", (_, defaultAssignee, participants, available) => {
    const view = proposalView(create({ assigneeIds: ["u1"], agentIds: ["a1"] }), [], names, { defaultAssignee });
    expect(view.participants.map((person) => `${person.name} ${person.kind}`)).toEqual(participants);
    expect(view.available).toBe(available);
  });
});

describe("the default assignee's status", () => {
  const row = (patch: Partial<TaskDefault>): TaskDefault => ({
    assigneeId: "u1",
    loading: false,
    saving: false,
    error: null,
    ...patch,
  });
  const members = [{ id: "u1", name: "Bruno" }];
  it.each([
    ["a saved member is chosen", members, row({}), "Bruno", null],
    ["while loading nothing is said", null, row({}), null, null],
    ["a project without persons", [], row({}), null, "Aggiungi una persona al progetto per scegliere il responsabile."],
    [
      "nobody saved yet",
      members,
      row({ assigneeId: null }),
      null,
      "Scegli il responsabile prima di creare l’attività.",
    ],
    [
      "a saved person outside the project",
      members,
      row({ assigneeId: "u9" }),
      null,
      "Il responsabile salvato non è assegnabile a questo progetto. Scegli un’altra persona.",
    ],
    ["while saving", members, row({ saving: true }), null, "Salvo il responsabile…"],
    ["a refused save", members, row({ error: "permesso negato" }), null, "permesso negato"],
  ])("%s", (_, people, state, chosen, text) => {
    const status = defaultAssigneeStatus(people, state);
    expect([status.chosen?.name ?? null, status.text]).toEqual([chosen, text]);
  });
});
