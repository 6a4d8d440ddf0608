import { describe, expect, it } from "vitest";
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
    expect(proposalView(proposal, [], names, true).notes).toEqual([]);
  });
});
