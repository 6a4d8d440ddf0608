import { describe, expect, it } from "vitest";
import { translate } from "@/platform/i18n/translator";
import { celebrations, type CelebrationSnapshot } from "./celebrations";

const columns = [
  { key: "backlog", agent_role: "none" },
  { key: "fatto", agent_role: "done" },
];
const projects = [
  { id: "p1", name: "Casa" },
  { id: "p2", name: "Orto" },
];
const task = (id: string, project: string, status: string) => ({ id, name: `Task ${id}`, project_id: project, status });
const snapshot = (...tasks: ReturnType<typeof task>[]): CelebrationSnapshot => ({ tasks, projects, columns });

/** Each moment as "action: title | message | href", its texts filled in. */
const shown = (before: CelebrationSnapshot, after: CelebrationSnapshot) =>
  celebrations(before, after).map((make) => {
    const moment = make(1);
    return `${moment.action}: ${translate(moment.title, moment.params)} | ${translate(moment.message, moment.params)} | ${moment.href}`;
  });

describe("celebrations of finished work", () => {
  it.each([
    {
      name: "one task done in a project with work left",
      before: snapshot(task("a", "p1", "backlog"), task("b", "p1", "backlog")),
      after: snapshot(task("a", "p1", "fatto"), task("b", "p1", "backlog")),
      moments: ["celebrate: Un passo avanti! | Task a è fatto. | /projects/p1?task=a"],
    },
    {
      name: "the last task of a project: the whole project",
      before: snapshot(task("a", "p1", "backlog"), task("b", "p1", "fatto")),
      after: snapshot(task("a", "p1", "fatto"), task("b", "p1", "fatto")),
      moments: ["dance: Tutto fatto! | Casa è completato: ogni attività è chiusa. | /projects/p1/overview"],
    },
    {
      name: "tasks of two projects, one finished: a dance and one celebration",
      before: snapshot(
        task("a", "p1", "backlog"),
        task("b", "p2", "backlog"),
        task("c", "p2", "backlog"),
        task("d", "p2", "backlog"),
      ),
      after: snapshot(
        task("a", "p1", "fatto"),
        task("b", "p2", "fatto"),
        task("c", "p2", "fatto"),
        task("d", "p2", "backlog"),
      ),
      moments: [
        "dance: Tutto fatto! | Casa è completato: ogni attività è chiusa. | /projects/p1/overview",
        "celebrate: 2 attività completate | Bel lavoro, continuiamo così! | /projects/p2?task=b",
      ],
    },
    {
      name: "a task deleted from the project: no whole-project dance",
      before: snapshot(task("a", "p1", "backlog"), task("b", "p1", "backlog")),
      after: snapshot(task("a", "p1", "fatto")),
      moments: ["celebrate: Un passo avanti! | Task a è fatto. | /projects/p1?task=a"],
    },
    {
      name: "a task new in the second snapshot, already done",
      before: snapshot(task("a", "p1", "backlog")),
      after: snapshot(task("a", "p1", "backlog"), task("n", "p1", "fatto")),
      moments: [],
    },
    {
      name: "a column that became done only now",
      before: { ...snapshot(task("a", "p1", "review"), task("b", "p1", "backlog")), columns },
      after: {
        ...snapshot(task("a", "p1", "fatto"), task("b", "p1", "backlog")),
        columns: [...columns, { key: "review", agent_role: "done" }],
      },
      moments: ["celebrate: Un passo avanti! | Task a è fatto. | /projects/p1?task=a"],
    },
    {
      name: "a task moved between two done columns",
      before: { ...snapshot(task("a", "p1", "fatto")), columns: [...columns, { key: "archivio", agent_role: "done" }] },
      after: {
        ...snapshot(task("a", "p1", "archivio")),
        columns: [...columns, { key: "archivio", agent_role: "done" }],
      },
      moments: [],
    },
  ])("$name", ({ before, after, moments }) => {
    expect(shown(before, after)).toEqual(moments);
  });
});
