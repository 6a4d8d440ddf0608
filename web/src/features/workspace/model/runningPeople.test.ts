import { describe, expect, it } from "vitest";
import { runningPeopleKeys, runningTaskPeople, type Assignments, type BusyProject } from "./runningPeople";

const project = (change: Partial<BusyProject>): BusyProject => ({
  projectId: "p1",
  runningTaskIds: ["t1", "t2"],
  runningAgentName: null,
  runningAgentAvatar: null,
  agentNameByTaskId: {},
  agentAvatarByTaskId: {},
  ...change,
});

const assigned: Assignments = {
  people: [
    { task_id: "t1", user_id: "u1" },
    { task_id: "t2", user_id: "u1" },
    { task_id: "other", user_id: "u2" },
  ],
  agents: [{ task_id: "t2", agent_id: "a2" }],
  profiles: [{ id: "u1", email: "giulia@example.test", full_name: " Giulia ", avatar: null }],
  knownAgents: [
    { id: "a1", name: "Builder", avatar: "spark" },
    { id: "a2", name: "", avatar: null },
  ],
};

describe("runningTaskPeople", () => {
  it("lists a person assigned to two running tasks once, then the agents", () => {
    const people = runningTaskPeople([project({ runningAgentName: " Builder " })], assigned, "Agente").get("p1")!;
    expect(people.map((person) => [person.key, person.name, person.avatar])).toEqual([
      ["person:u1", "Giulia", null],
      ["agent:a1", "Builder", "spark"],
      ["agent:a2", "Agente", null],
    ]);
  });

  it("keys an agent known only by a name no account agent has by that name", () => {
    const people = runningTaskPeople(
      [project({ runningTaskIds: ["t9"], agentNameByTaskId: { t9: "Revisore" }, agentAvatarByTaskId: { t9: "owl" } })],
      assigned,
      "Agente",
    ).get("p1")!;
    expect(people).toEqual([{ key: "name:revisore", kind: "agent", id: null, name: "Revisore", avatar: "owl" }]);
    expect(runningPeopleKeys(new Map([["p1", people]]))).toEqual(new Set());
  });

  it("gives the keys of everybody with an id", () => {
    const map = runningTaskPeople([project({ runningAgentName: "Builder" })], assigned, "Agente");
    expect(runningPeopleKeys(map)).toEqual(new Set(["human:u1", "agent:a1", "agent:a2"]));
  });
});
