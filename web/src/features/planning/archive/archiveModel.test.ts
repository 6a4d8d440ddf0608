import { describe, expect, it } from "vitest";
import {
  archivePaging,
  filterArchived,
  groupArchived,
  pageOfTasks,
  shownPeople,
  sortArchived,
  type ArchivedPerson,
  type ArchivedTask,
} from "./archiveModel";

function task(id: string, fields: Partial<ArchivedTask> = {}): ArchivedTask {
  return {
    id,
    task_number: 1,
    project_id: "p1",
    project_name: "Alpha",
    name: id,
    description: null,
    status: "done",
    progress: 100,
    start_date: "2026-03-01",
    end_date: "2026-03-02",
    archived_at: "2026-03-05T10:00:00",
    people: [],
    changedFiles: 0,
    additions: 0,
    deletions: 0,
    ...fields,
  };
}

describe("archive listing", () => {
  it("orders newest archived first, then by project name, then by task name", () => {
    const sorted = sortArchived([
      task("b", { archived_at: "2026-03-05T10:00:00", project_name: "Beta" }),
      task("z", { archived_at: "2026-03-05T10:00:00", project_name: "Alpha" }),
      task("a", { archived_at: "2026-03-05T10:00:00", project_name: "Alpha" }),
      task("new", { archived_at: "2026-03-06T09:00:00" }),
    ]);
    expect(sorted.map((entry) => entry.id)).toEqual(["new", "a", "z", "b"]);
  });

  it("filters by project and by a search over name, description and project name", () => {
    const tasks = [
      task("one", { name: "Logo", project_id: "p1" }),
      task("two", { name: "Sito", description: "Nuovo LOGO", project_id: "p2", project_name: "Web" }),
      task("three", { name: "Altro", project_id: "p2", project_name: "Web" }),
    ];
    expect(filterArchived(tasks, { projectId: "all", search: "logo" }).map((t) => t.id)).toEqual(["one", "two"]);
    expect(filterArchived(tasks, { projectId: "p2", search: "" }).map((t) => t.id)).toEqual(["two", "three"]);
    expect(filterArchived(tasks, { projectId: "all", search: "web" }).map((t) => t.id)).toEqual(["two", "three"]);
  });

  it.each([
    [0, 1, 1, 1],
    [26, 2, 2, 2],
    [25, 2, 1, 1],
    [26, 9, 2, 2],
    [26, 0, 2, 1],
  ])("%i tasks asked at page %i: %i pages, page %i", (count, asked, totalPages, page) => {
    expect(archivePaging(count, asked)).toEqual({ totalPages, page });
  });

  it("clamps back to page 1 once a restore leaves 25 tasks", () => {
    const tasks = Array.from({ length: 26 }, (_, index) => task(`t${index}`));
    expect(pageOfTasks(tasks, 2)).toHaveLength(1);
    const { page } = archivePaging(tasks.length - 1, 2);
    expect(page).toBe(1);
    expect(pageOfTasks(tasks.slice(1), page)).toHaveLength(25);
  });

  it("groups one day's tasks of two projects into one day with two sections in first-appearance order", () => {
    const groups = groupArchived([
      task("a", { project_id: "p2", project_name: "Beta", archived_at: "2026-03-05T18:00:00" }),
      task("b", { project_id: "p1", project_name: "Alpha", archived_at: "2026-03-05T12:00:00" }),
      task("c", { project_id: "p2", project_name: "Beta", archived_at: "2026-03-05T08:00:00" }),
      task("d", { archived_at: "2026-03-04T08:00:00" }),
    ]);
    expect(groups.map((group) => group.dateKey)).toEqual(["2026-03-05", "2026-03-04"]);
    expect(groups[0].dateLabel).toBe("05 marzo 2026");
    expect(groups[0].projects.map((section) => [section.projectId, section.tasks.map((t) => t.id)])).toEqual([
      ["p2", ["a", "c"]],
      ["p1", ["b"]],
    ]);
  });

  it("keeps the first ten characters of an archive stamp it cannot read", () => {
    expect(groupArchived([task("x", { archived_at: "2026-13-99 broken" })])[0].dateKey).toBe("2026-13-99");
  });

  it("shows five avatars and counts the rest", () => {
    const people: ArchivedPerson[] = Array.from({ length: 7 }, (_, index) => ({
      id: `u${index}`,
      kind: "person",
      name: `U${index}`,
      email: null,
      avatar: null,
    }));
    const { shown, rest } = shownPeople(people);
    expect(shown).toHaveLength(5);
    expect(rest).toBe(2);
  });
});
