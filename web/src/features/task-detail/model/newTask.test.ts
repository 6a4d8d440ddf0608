import { describe, expect, it } from "vitest";
import { createModeValues, newTaskRequestOf, type CreateModeInput } from "./newTask";

const parent = {
  id: "11111111-1111-4111-8111-111111111111",
  name: "Sito",
  task_number: 1,
  parent_task_id: null,
  status: "todo",
  git_branch: "feature/sito",
  git_base_branch: "develop",
  git_head_commit: null,
};

const base: CreateModeInput = {
  project: { git_enabled: false, git_primary_branch: "main" },
  projectTasks: [parent],
  column: null,
  columnIds: ["backlog", "todo"],
  userId: "me",
  defaultParentId: null,
  seed: {},
};
const gitProject = { git_enabled: true, git_primary_branch: "trunk" };
const today = "2026-03-02";

describe("a new task in the full editor", () => {
  it.each<[string, Partial<CreateModeInput>, Record<string, unknown>]>([
    [
      "without git: first column, the signed-in user, no branch",
      {},
      { status: "backlog", assignee_ids: ["me"], agent_ids: [], create_git_branch: false, git_base_branch: null },
    ],
    [
      "with git: its own branch from the primary one",
      { project: gitProject },
      { create_git_branch: true, git_base_branch: "trunk", parent_task_id: null },
    ],
    [
      "with git and a parent: started where the parent works",
      { project: gitProject, defaultParentId: parent.id, column: "todo" },
      { status: "todo", parent_task_id: parent.id, git_base_branch: "feature/sito" },
    ],
    [
      "with a seed: its values, its people and agents, its parent over the default",
      {
        project: gitProject,
        defaultParentId: "22222222-2222-4222-8222-222222222222",
        seed: {
          name: "Home",
          description: "Hero e menu",
          review_checklist: [{ id: "c1", text: "Menu su mobile" }],
          parentTaskId: parent.id,
          assigneeIds: ["someone"],
          agentIds: ["robo"],
        },
      },
      {
        name: "Home",
        description: "Hero e menu",
        review_checklist: [{ id: "c1", text: "Menu su mobile", checked: false }],
        parent_task_id: parent.id,
        assignee_ids: ["someone"],
        agent_ids: ["robo"],
        git_base_branch: "feature/sito",
      },
    ],
    ["a seed that takes everyone off keeps nobody", { seed: { assigneeIds: [] } }, { assignee_ids: [] }],
  ])("%s", (_case, change, expected) => {
    const values = createModeValues({ ...base, ...change }, today);
    expect(values).toMatchObject({
      start_date: today,
      end_date: today,
      color: "#26314e",
      progress: 0,
      dependencies: [],
      tag_ids: [],
      ...expected,
    });
  });

  it("asks its host for a create in the chosen column with the form's fields", () => {
    const values = {
      ...createModeValues({ ...base, project: gitProject, seed: { name: "  Home  ", agentIds: ["robo"] } }, today),
      status: "todo",
      description: "   ",
      progress: 30,
      git_base_branch: " ",
    };
    expect(newTaskRequestOf("p1", values)).toEqual({
      projectId: "p1",
      column: "todo",
      task: {
        name: "Home",
        description: null,
        review_checklist: [],
        start_date: today,
        end_date: today,
        color: "#26314e",
        progress: 30,
        parent_task_id: null,
        create_git_branch: true,
        git_base_branch: null,
      },
      dependencies: [],
      assigneeIds: ["me"],
      agentIds: ["robo"],
    });
  });
});
