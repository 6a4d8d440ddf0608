import { describe, expect, it } from "vitest";
import { agentSkillsLabel, splitAssigneeIds, taskPeople, toAssigneeIds } from "./taskPeople";

describe("task people", () => {
  it("splits mixed assignee ids, a bare id being a person, without repeats or empties", () => {
    expect(splitAssigneeIds(["person:u1", "u1", "agent:a1", "agent:a1", "agent:", "", "u2"])).toEqual({
      personIds: ["u1", "u2"],
      agentIds: ["a1"],
    });
    expect(splitAssigneeIds(toAssigneeIds(["u1"], ["a1"]))).toEqual({ personIds: ["u1"], agentIds: ["a1"] });
  });

  it("lists people before agents, agents by name without e-mail", () => {
    const people = taskPeople({
      agents: [{ id: "a1", name: "Builder" }],
      assignees: [{ id: "u1", email: "ada@example.test", full_name: "Ada" }],
    });
    expect(people.map((person) => [person.kind, person.full_name, person.email])).toEqual([
      ["person", "Ada", "ada@example.test"],
      ["agent", "Builder", ""],
    ]);
  });

  it("labels an agent by its skills", () => {
    expect(agentSkillsLabel([])).toBe("Agente");
    expect(agentSkillsLabel([{ name: "React" }, { name: "SQL" }])).toBe("Agente · React, SQL");
  });
});
