import { describe, expect, it } from "vitest";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import { recentProjects } from "../settings";
import {
  defaultWorkView,
  workspaceNavItems,
  mobileRedirectPath,
  overlaySizeOfPath,
  recordRecentProject,
  WORK_VIEW_KEY,
} from "./layoutPaths";

describe("workspace paths", () => {
  it.each([
    ["/dashboard", null],
    ["/tobbin-activity", "full"],
    ["/gantt", "work"],
    ["/kanban", "work"],
    ["/projects/p1", "work"],
    ["/projects/p1/plan", "work"],
    ["/projects/p1/gantt", "work"],
    ["/stats", "wide"],
    ["/profile/security", "wide"],
  ])("%s opens the overlay as %s", (path, size) => {
    expect(overlaySizeOfPath(path)).toBe(size);
  });

  it.each([
    ["/calendar", "", "/dashboard"],
    ["/my-tasks", "", "/dashboard?mine=1"],
    ["/projects/p7/plan", "", "/dashboard?project=p7"],
    ["/projects/p7", "?project=p2", "/dashboard?project=p2"],
    ["/profile", "", null],
    ["/account/settings/columns", "", null],
    ["/archive", "", null],
  ])("a narrow browser on %s%s goes to %s", (path, query, expected) => {
    expect(mobileRedirectPath(path, query)).toBe(expected);
  });

  it("remembers the work view, else picks one per place", () => {
    expect(defaultWorkView(true)).toBe("/kanban");
    expect(defaultWorkView(false)).toBe("/gantt");
    window.localStorage.setItem(WORK_VIEW_KEY, "kanban");
    expect(defaultWorkView(false)).toBe("/kanban");
  });

  it("leads the work link to the view last used, else the place's own", () => {
    expect(workspaceNavItems(false, null)[1].to).toBe("/gantt");
    expect(workspaceNavItems(true, null)[1].to).toBe("/kanban");
    expect(workspaceNavItems(true, "/gantt")[1].to).toBe("/gantt");
  });

  it("keeps the twenty most recent projects, most recent first", () => {
    for (let index = 1; index <= 21; index += 1) recordRecentProject(`p${index}`, "u1");
    recordRecentProject(" p5 ", "u1");
    const list = readPersistedSetting(recentProjects, "u1");
    expect(list).toHaveLength(20);
    expect(list.slice(0, 3)).toEqual(["p5", "p21", "p20"]);
    expect(list).not.toContain("p1");
    expect(readPersistedSetting(recentProjects, "u2")).toEqual([]);
  });
});
